// The unit bar, the high-command bar and the units menu over a group of a
// leader L (number 1) and units A-D (2-5), drawn on the recording engine at
// 800 x 600; and the state texts, cuts and trims they share.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Ui/groupBars.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "tests/lib/AI/groupCrewFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

// Tests draw the bars and the menu into a recording engine and then read back the texts,
// rectangles, slot data and menu items left behind. The settings below supply positions as
// fractions of the screen, so a recorded rectangle is compared after multiplying by 800 or 600. A
// test arranges the group through the fixture's helpers, clears the old recordings, draws, and
// looks up results by text or by texture pointer. Slot indexes start at 0 with the leader L, while
// the numbers drawn on the unit bar start at 1.
constexpr char GroupBarsConfig[] = R"(
class CfgWeapons {
  class Rifle { type = 1; picture = "bar\rifle.paa"; };
  class Launcher { type = 4; picture = "bar\launcher.paa"; };
};
class CfgInGameUI {
  class Picture { color[] = {1, 1, 1, 1}; colorProblems[] = {1, 0, 0, 1}; };
  class CommandBar {
    left = 0.05; top = 0.9; width = 0.9; height = 0.08; dimm = 0.5;
    colorWhiteTeam[] = {1, 1, 1, 1}; colorRedTeam[] = {1, 0, 0, 1}; colorGreenTeam[] = {0, 1, 0, 1};
    colorBlueTeam[] = {0, 0, 1, 1}; colorYellowTeam[] = {1, 1, 0, 1};
    imageDefaultWeapons = "bar\default.paa"; imageDriver = "bar\driver.paa"; imageGunner = "bar\gunner.paa";
    imageCommander = "bar\commander.paa";
    class UnitInfo {
      class UnitBackground {
        x = 0; y = 0; w = 0.07; h = 0.07; textureNormal = "bar\normal.paa"; textureSelected = "bar\selected.paa";
        textureFocus = "bar\focus.paa"; texturePlayer = "bar\player.paa";
      };
      class UnitIcon { x = 0.01; y = 0.01; w = 0.05; h = 0.04; color[] = {1, 1, 1, 1};
                       colorPlayer[] = {1, 1, 0, 1}; colorWounded[] = {1, 0, 0, 1}; };
      class UnitRole { x = 0.01; y = 0.04; w = 0.02; h = 0.02; color[] = {1, 1, 1, 1}; };
      class CommandText { SizeEx = 0.02; x = 0.036; y = 0.05; };
      class VehicleNumberText { SizeEx = 0.02; x = 0.06; y = 0; };
      class UnitNumberText { SizeEx = 0.02; x = 0.01; y = 0; };
      class HcGroupText { SizeEx = 0.02; x = 0.036; y = 0.03; };
      class GroupIcon { x = 0.01; y = 0.01; w = 0.02; h = 0.02; };
      class Semaphore { x = 0.05; y = 0; w = 0.01; h = 0.01; color[] = {1, 1, 1, 1}; texture = "bar\semaphore.paa"; };
      class nextPage { x = 0.9; y = 0; w = 0.02; h = 0.02; color[] = {1, 1, 1, 1}; texture = "bar\next.paa"; };
      class prevPage { x = -0.03; y = 0; w = 0.02; h = 0.02; color[] = {1, 1, 1, 1}; texture = "bar\prev.paa"; };
    };
  };
};
)";

// Owns the engine, the interface and the plain vehicles of one test; the group itself comes from
// the base fixture. Global pointers are redirected during set-up and have to be put back before
// these members are destroyed.
class GroupBarsTest : public grouptest::GroupCrewTest {
protected:
  std::string ExtraConfig() const override { return GroupBarsConfig; }
  void SetUp() override {
    grouptest::GroupCrewTest::SetUp();
    _previousEngine = GEngine;
    uitest::UseWholeScreen(engine);
    GEngine = &engine;
    // The textures enter the bank before the settings are reloaded, so lookups by name from there
    // on can find these very objects. Pictures and PictureOf compare pointers, so a second texture
    // under the same name would not be counted.
    for (const char *name : {"normal", "selected", "focus", "player", "default", "driver", "gunner", "commander",
                             "semaphore", "next", "prev", "icon", "rifle", "launcher"})
      Named(name);
    ui.ReloadSettings();
    // Two state texts are chosen for their length: the one for hiding has twelve one-byte
    // characters, the one for healing twelve Cyrillic letters in 24 bytes. They separate cutting
    // by characters from cutting by bytes.
    const std::string csv = "LANGUAGE,English\nSTR_STATE_WAIT,Wait\nSTR_AWAY,Away\nSTR_STATE_MOVE,Move\n"
                            "STR_STATE_ATTACK,Attack\nSTR_STATE_HIDE,Twelve chars\nSTR_STATE_HEAL,"
                            "\xD0\x90\xD0\x91\xD0\x92\xD0\x93\xD0\x94\xD0\x95\xD0\x96\xD0\x97\xD0\x98\xD0\x99"
                            "\xD0\x9A\xD0\x9B\n"
                            "STR_MENU_UNITS_ALL,All\nSTR_MENU_UNITS,Units\nSTR_MY_VEHICLE,Mine\nSTR_TEAM_MAIN,Main\n"
                            "STR_TEAM_RED,Red\nSTR_TEAM_GREEN,Green\nSTR_TEAM_BLUE,Blue\nSTR_TEAM_YELLOW,Yellow\n"
                            "STR_PLAYER_AI,AI\n";
    QIStrStream table(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    // The interface, the world's player and the camera all start on L, which is why the player's
    // picture and colour are expected in slot 0. Tests about vehicles move the camera afterwards.
    ui.SetPlayerUnit(L);
    world.SetPlayerOn(L->GetPerson());
    world.SetCameraOnObject(L->GetPerson());
  }
  void TearDown() override {
    world.SetCameraOnObject(nullptr);
    world.SetPlayerOn(nullptr);
    // The vehicles drop their crew brains while the group still exists, since the base fixture
    // takes its part down last.
    for (const Ref<EntityAIFull> &vehicle : plainVehicles) vehicle->SetCrewBrains(nullptr, nullptr, nullptr);
    plainVehicles.clear();
    ClearStringtables();
    // The recording engine is a member of the test object, so the global pointer must leave it
    // before that object is destroyed.
    GEngine = _previousEngine;
    grouptest::GroupCrewTest::TearDown();
  }
  // Finds or creates the texture under its normalized name, so repeated calls return the same
  // pointer. An unknown name gets a new texture, and a picture count for it is then simply 0.
  Texture *Named(const std::string &name) {
    const std::string path = "bar\\" + name + ".paa";
    Ref<Texture> &texture = engine.textBank.textures[NormalizeTextureName(RString(path.c_str())).Data()];
    if (!texture) texture = new cluttertest::PixelTexture(8, 8, std::vector<uint32_t>(64));
    return texture.GetRef();
  }
  // A plain vehicle with the crew brains (commander, driver, gunner), each
  // crew member sitting in it.
  EntityAIFull *Vehicle(AIBrain *commander, AIBrain *driver, AIBrain *gunner) {
    plainVehicles.push_back(new EntityAIFull(nullptr, PlainType("Car"), CreateObjectId{}));
    EntityAIFull *vehicle = plainVehicles.back();
    // One brain may fill two seats, as in Vehicle(D, D, nullptr), and null leaves a seat empty. A
    // later direct call of SetCrewBrains changes the seats without changing where the crew sit;
    // the seat test uses this to turn a driver into a passenger.
    vehicle->SetCrewBrains(commander, driver, gunner);
    for (AIBrain *crew : {commander, driver, gunner})
      if (crew) crew->SetInVehicle(vehicle);
    return vehicle;
  }
  // Moves the unit into a subgroup of its own with the command kind (none
  // for -1).
  AISubgroup *Detach(AIUnit *unit, int message) {
    // This reference ends with the function, so the plain pointer returned is usable only while
    // something else, such as the group, holds the subgroup.
    Ref<AISubgroup> subgroup = new AISubgroup();
    group->AddSubgroup(subgroup);
    subgroup->AddUnit(unit);
    // Without a command the unit is merely apart from the leader, which the bar shows as waiting
    // (state 1); with one it shows state 3.
    if (message >= 0) {
      Command command;
      command._message = Command::Message(message);
      subgroup->ReceiveCommand(command);
    }
    return subgroup;
  }
  // The texts drawn, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const uitest::UiEngine::TextCall &call : engine.texts) out.push_back(call.text);
    return out;
  }
  // Gives the first exact match, or null when the text was not drawn. The pointer leads into the
  // engine's list, so it must not be used after the next Redraw clears that list.
  const uitest::UiEngine::TextCall *TextOf(const std::string &text) const {
    for (const uitest::UiEngine::TextCall &call : engine.texts)
      if (call.text == text) return &call;
    return nullptr;
  }
  int Pictures(const std::string &name) {
    Texture *texture = Named(name);
    int count = 0;
    for (const auto &rect : engine.rects) count += rect.pars.mip.texture == texture ? 1 : 0;
    return count;
  }
  // Returns the first rectangle drawn with the texture, in pixels, or null. Like the result of
  // TextOf, it is valid only until the recordings change.
  const enginetest::RecordingEngine::Rect2DCall *PictureOf(const std::string &name) {
    Texture *texture = Named(name);
    for (const auto &rect : engine.rects)
      if (rect.pars.mip.texture == texture) return &rect;
    return nullptr;
  }
  void Redraw() {
    // Both lists are emptied first, so counts and lookups concern this one drawing and not an
    // earlier state of the group. The high-command tests clear them by hand because they draw
    // another bar.
    engine.rects.clear();
    engine.texts.clear();
    ui.DrawUnitBar(L);
  }
  // The command ids of the rebuilt units menu.
  std::vector<int> MenuCommands() {
    float width = 0;
    // Drawing is what rebuilds the items, so some tests call this for its effect on the menu and
    // ignore the result. Separators appear in the list as -1.
    ui.DrawUnitsMenu(menu, 0.1f, 0.1f, width, 0.5f, 1);
    std::vector<int> out;
    for (const Ref<MenuItem> &item : menu.items) out.push_back(item->command);
    return out;
  }

  uitest::UiEngine engine;
  InGameUI ui;
  // The same menu object is used for each rebuild within a test, so its selected index carries
  // over from one drawing to the next.
  Menu menu{RString("#UNITS")};
  std::vector<Ref<EntityAIFull>> plainVehicles;

private:
  Engine *_previousEngine = nullptr;
};

// ---- shared helpers --------------------------------------------------------------------

TEST(GroupBarTextsTest, CommandTypesGiveStateKeysOnlyInsideTheRun) {
  // Types 0 and 18 are the ends of the run, 21 is accepted on its own, and its neighbours 20 and
  // 22 are refused. The values -1 and 255 check that numbers far outside give null rather than a
  // key.
  struct Case {
    int type;
    const char *key;
  } cases[] = {{0, "STR_STATE_NOCOMMAND"}, {4, "STR_STATE_MOVE"}, {18, "STR_STATE_DISMISS"},
               {21, "STR_STATE_ATTACK"},   {19, nullptr},       {20, nullptr},
               {22, nullptr},              {255, nullptr},      {-1, nullptr}};
  for (const Case &c : cases) {
    const char *key = CommandStateTextKey(c.type);
    // This comparison accepts two null pointers as equal and fails when just one is null, so the
    // refused types need no separate check.
    EXPECT_STREQ(key, c.key) << c.type;
  }
}

TEST(GroupBarTextsTest, PrefixesCutBetweenCodePointsAndNeverPastTheText) {
  // Counts are in code points, not bytes: a count of 2 keeps four bytes of the Cyrillic text, and
  // four bytes of "a" followed by a three-byte sign. That literal is split before "b" because a
  // hex escape would take the letter as another digit.
  struct Case {
    std::string text;
    size_t count;
    std::string expected;
  } cases[] = {
      {"Twelve chars", 9, "Twelve ch"},
      {"\xD0\x90\xD0\x91\xD0\x92", 2, "\xD0\x90\xD0\x91"},
      {"a\xE2\x82\xAC" "b", 2, "a\xE2\x82\xAC"},
      // A lead byte without its continuation counts alone; so does a
      // stray continuation byte.
      {"\xE2\x82", 1, "\xE2"},
      {"\x80\x80x", 2, "\x80\x80"},
      {"ab", 5, "ab"},
      {"", 2, ""},
  };
  for (const Case &c : cases) {
    const RString cut = Utf8Prefix(RString(c.text.c_str()), c.count);
    EXPECT_EQ(std::string(cut.Data() ? cut.Data() : ""), c.expected) << c.text;
  }
  // A sequence cut short by the end of the block is never read past it.
  const char block[] = {'\xF0', '\x9F'};
  // The lead byte announces four bytes but the block has two and no terminator. It therefore
  // counts as one code point of length 1, and the second byte is left for the next count.
  EXPECT_EQ(Utf8PrefixLength(block, 2, 1), 1u);
}

TEST(GroupBarTextsTest, TrimsRemoveWhiteSpaceOnTheirSide) {
  struct Case {
    const char *text, *left, *right;
  } cases[] = {{" \t\r\n", "", ""}, {" B", "B", " B"}, {"A \v\f", "A \v\f", "A"}, {"", "", ""}, {"x", "x", "x"}};
  for (const Case &c : cases) {
    // Two copies are needed because both trims change the string they are given. Each result must
    // keep the white space on the other side, as " B" does under the right trim.
    RString left(c.text), right(c.text);
    TrimLeft(left);
    TrimRight(right);
    EXPECT_STREQ(left.Data() ? left.Data() : "", c.left) << c.text;
    EXPECT_STREQ(right.Data() ? right.Data() : "", c.right) << c.text;
  }
}

TEST(GroupBarTextsTest, TheBarDimsFromNinetyToNinetyFiveSeconds) {
  EXPECT_FLOAT_EQ(GroupBarAlpha(0, 0.5f), 1);
  EXPECT_FLOAT_EQ(GroupBarAlpha(90, 0.5f), 1);
  // Two of the five seconds have passed, so two fifths of the way from 1 to 0.5 is gone: 1 - 0.5 x
  // 2 / 5 = 0.8.
  EXPECT_NEAR(GroupBarAlpha(92, 0.5f), 0.8f, 1e-6f);
  EXPECT_FLOAT_EQ(GroupBarAlpha(95, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(GroupBarAlpha(400, 0.5f), 0.5f);
}

// ---- unit bar --------------------------------------------------------------------------

TEST_F(GroupBarsTest, SlotsArePlacedAlongTheBar) {
  const GroupBarLook &look = ui.Settings().bar;
  // The expected width equals 0.796 / 11, where 0.796 is the bar's 0.9 less two margins of 0.016
  // and nine gaps of 0.008. The margin and the gap are checked separately below.
  EXPECT_NEAR(look.SlotWidth(), 0.07236364f, 1e-6f);
  const float sw = look.SlotWidth();
  EXPECT_NEAR(look.SlotLeft(0) + sw / 2, 0.05f + 0.016f + sw / 2, 1e-6f);
  EXPECT_NEAR(look.SlotLeft(3) - look.SlotLeft(2), sw + 0.008f, 1e-6f);
  // The number of unit 2 is centred on "UnitNumberText" x of slot 1.
  Redraw();
  const auto *number = TextOf("2");
  ASSERT_NE(number, nullptr);
  // A centred text starts half its width to the left of its anchor. One digit at size 0.02 is 0.01
  // wide here, hence the 0.005 added back.
  EXPECT_NEAR(number->x + 0.005f, look.SlotLeft(1) + 0.01f, 1e-5f);
  EXPECT_NEAR(number->y, 0.9f, 1e-6f);
}

TEST_F(GroupBarsTest, ElevenUnitsMakeTwoPagesWithTheirArrows) {
  // Six more units with the fixture's five make eleven, one more than a page of ten holds.
  for (int i = 0; i < 6; ++i) NewUnit("E", Vector3P(10.0f + float(i), 0, 0));
  ASSERT_EQ(group->CountUnits(), 11);
  Redraw();
  int active = 0;
  for (int k = 0; k < InGameUI::UnitBarSlots; ++k) active += ui.GetUnitBarSlot(k).active ? 1 : 0;
  EXPECT_EQ(active, 10);
  EXPECT_EQ(Pictures("next"), 1);
  EXPECT_EQ(Pictures("prev"), 0);

  // The first index counts units from 0, so 10 puts the eleventh unit into slot 0 of the second
  // page. Slots are addressed by their place on the page, not by unit.
  ui.unitBarFirst = 10;
  Redraw();
  EXPECT_TRUE(ui.GetUnitBarSlot(0).active);
  EXPECT_FALSE(ui.GetUnitBarSlot(1).active);
  EXPECT_EQ(Pictures("next"), 0);
  EXPECT_EQ(Pictures("prev"), 1);
  // A first index past every slot leaves the page empty, the arrow back
  // still shown.
  ui.unitBarFirst = 40;
  Redraw();
  EXPECT_FALSE(ui.GetUnitBarSlot(0).active);
  EXPECT_EQ(Pictures("prev"), 1);
}

TEST_F(GroupBarsTest, OnlyTheLeaderGetsActiveSlots) {
  // The leader's drawing fills the slots first. The drawing for A must then clear them as well as
  // draw nothing, otherwise the old active flags would remain.
  Redraw();
  EXPECT_TRUE(ui.GetUnitBarSlot(0).active);
  engine.rects.clear();
  ui.DrawUnitBar(A);
  for (int k = 0; k < InGameUI::UnitBarSlots; ++k) EXPECT_FALSE(ui.GetUnitBarSlot(k).active) << k;
  EXPECT_TRUE(engine.rects.empty());
}

TEST_F(GroupBarsTest, StatesAndTextsFollowTheUnitsSituation) {
  // A is away without leaving the leader's subgroup, while the others are detached, so the cases
  // cover being away, waiting without a command and carrying one out.
  A->SetAway(true);
  Detach(B, -1);
  Detach(C, Command::Move);
  Detach(D, Command::AttackAndFire);
  AIUnit *E = NewUnit("E", Vector3P(12, 0, 0));
  Detach(E, Command::HealSoldier);
  Redraw();
  struct Case {
    int slot, state;
    const char *text;
  } cases[] = {{0, 0, nullptr}, {1, 2, "Away"}, {2, 1, "Wait"}, {3, 3, "Move"}, {4, 3, "Attack"}, {5, 3, nullptr}};
  for (const Case &c : cases) {
    EXPECT_EQ(ui.GetUnitBarSlot(c.slot).state, c.state) << c.slot;
    if (c.text) EXPECT_NE(TextOf(c.text), nullptr) << c.text;
  }
  // The slot still keeps the command type although it has no text, which is how a command without
  // a state text differs from no command.
  EXPECT_EQ(ui.GetUnitBarSlot(5).commandType, int(Command::HealSoldier));
  // Numbers 1-6 and the four state texts; type 19 shows none.
  EXPECT_EQ(engine.texts.size(), 6u + 4u);
}

TEST_F(GroupBarsTest, SeatsGiveVehicleStatesAndRoles) {
  // L commands a car that A drives; B rides in a car commanded by a unit of
  // no group; C sits in a car without a turret for him; D commands his own.
  Vehicle(L, A, nullptr);
  Ref<AIUnit> stranger = new AIUnit(nullptr);
  EntityAIFull *other = Vehicle(stranger, B, nullptr);
  // B was entered as driver by the helper and is now taken out of that seat while still sitting in
  // the car, which makes him a passenger.
  other->SetCrewBrains(stranger, nullptr, nullptr);
  B->SetInVehicle(other);
  EntityAIFull *third = Vehicle(nullptr, nullptr, nullptr);
  // L is named as commander here without being moved, so he stays seated in the first car. Passing
  // him to the helper would have placed him in this one.
  third->SetCrewBrains(L, nullptr, nullptr);
  C->SetInVehicle(third);
  Vehicle(D, D, nullptr);
  Redraw();
  EXPECT_EQ(ui.GetUnitBarSlot(1).state, 5);
  // The vehicle number is that of the commander in the group, here L's 1. A commander from outside
  // the group has none, so B's slot holds -1 and the bar draws "-".
  EXPECT_EQ(ui.GetUnitBarSlot(1).vehicleNumber, 1);
  EXPECT_EQ(ui.GetUnitBarSlot(2).state, 4);
  EXPECT_EQ(ui.GetUnitBarSlot(2).vehicleNumber, -1);
  EXPECT_NE(TextOf("-"), nullptr);
  EXPECT_EQ(ui.GetUnitBarSlot(3).state, 4);
  EXPECT_EQ(ui.GetUnitBarSlot(4).state, 0);
  EXPECT_EQ(ui.GetUnitBarSlot(4).role, 5);
  EXPECT_GE(Pictures("driver"), 2);
  third->SetCrewBrains(nullptr, nullptr, nullptr);
}

TEST_F(GroupBarsTest, PicturesShowSelectionFocusPlayerTroubleAndSemaphore) {
  ui.SelectUnit(A);
  ui.unitBarFocused = 2;
  group->SetHealthState(B, 2);
  // Only C gets the value that shows the semaphore; the other four get 3 to prove that a nonzero
  // value is not enough. The picture is then expected at slot 3, which is C's.
  C->SetSemaphore(2);
  D->SetSemaphore(3);
  L->SetSemaphore(3);
  A->SetSemaphore(3);
  B->SetSemaphore(3);
  Redraw();
  EXPECT_EQ(Pictures("selected"), 1);
  EXPECT_EQ(Pictures("normal"), 4);
  EXPECT_EQ(Pictures("focus"), 1);
  EXPECT_EQ(Pictures("player"), 1);
  EXPECT_EQ(Pictures("semaphore"), 1);
  EXPECT_NEAR(PictureOf("semaphore")->rect.x, (ui.Settings().bar.SlotLeft(3) + 0.05f) * 800, 0.5f);
  // The icons: the player's yellow, the troubled unit's red, the others
  // white.
  std::vector<uint32_t> iconColors;
  // The default picture can also be drawn at role size, so the width separates the two: an icon is
  // 0.05 x 800 = 40 pixels wide, a role picture 0.02 x 800 = 16. Rectangles come in slot order, so
  // index 2 is B.
  Texture *icon = Named("default");
  for (const auto &rect : engine.rects)
    if (rect.pars.mip.texture == icon && std::fabs(rect.rect.w - 0.05f * 800) < 1) iconColors.push_back(rect.pars.colorTL.Value());
  ASSERT_EQ(iconColors.size(), 5u);
  EXPECT_EQ(iconColors[0], 0xFFFFFF00u);
  EXPECT_EQ(iconColors[1], 0xFFFFFFFFu);
  EXPECT_EQ(iconColors[2], 0xFFFF0000u);
}

TEST_F(GroupBarsTest, TheRolePictureIsTheSecondarySlotWeaponFirst) {
  auto *soldier = static_cast<EntityAIFull *>(CastToEntityAI(A->GetPerson()));
  // The rifle is added first, so showing the launcher proves that the choice goes by slot type and
  // not by the order of adding. A negative result from AddWeapon means that the weapon was not
  // taken.
  for (const char *name : {"Rifle", "Launcher"})
    ASSERT_GE(soldier->GetWeaponsState().AddWeapon(soldier, WeaponTypes().New(name)), 0) << name;
  Redraw();
  EXPECT_EQ(Pictures("launcher"), 1);
  EXPECT_EQ(Pictures("rifle"), 0);
}

TEST_F(GroupBarsTest, LongStateTextsShrinkThenCutAfterNineCharacters) {
  // Slot width 0.0724: 0.95 of it holds six characters at 0.01 each.
  Detach(A, Command::Move);
  Detach(B, Command::Hide);
  Detach(C, Command::Heal);
  Redraw();
  const auto *fits = TextOf("Move");
  ASSERT_NE(fits, nullptr);
  EXPECT_FLOAT_EQ(fits->size, 0.02f);
  const auto *cut = TextOf("Twelve ch.");
  ASSERT_NE(cut, nullptr);
  // At 0.65 of the size a character is 0.0065 wide. Twelve need 0.078 and exceed the limit of
  // about 0.0687, while nine and the full stop need 0.065 and fit.
  EXPECT_FLOAT_EQ(cut->size, 0.02f * 0.65f);
  // The smaller text is moved down by half the height it lost, 0.0035, so it stays centred on the
  // line of the full-size text.
  EXPECT_NEAR(cut->y, 0.9f + 0.05f + (0.02f - 0.013f) / 2, 1e-6f);
  // Twelve Cyrillic letters are cut after nine, each two bytes kept whole.
  EXPECT_NE(TextOf("\xD0\x90\xD0\x91\xD0\x92\xD0\x93\xD0\x94\xD0\x95\xD0\x96\xD0\x97\xD0\x98."), nullptr);
}

TEST_F(GroupBarsTest, AnyChangeOfASlotRestartsTheDimming) {
  // The clock counts milliseconds while the dimming counts seconds, so 92000 later means 92
  // seconds without a change.
  Glob().time = 1000;
  Redraw();
  EXPECT_EQ(ui.GetUnitBarChangeTime(), 1000);
  Glob().time = 1000 + 92000;
  Redraw();
  EXPECT_EQ(ui.GetUnitBarChangeTime(), 1000);
  EXPECT_NEAR(double(TextOf("1")->color.Value() >> 24), 255 * 0.8, 1.0);
  Glob().time = 1000 + 96000;
  // At 96 seconds the bar would be fully dimmed. The changed semaphore alters a slot, so the
  // change time moves to now and the same drawing is opaque again.
  A->SetSemaphore(1);
  Redraw();
  EXPECT_EQ(ui.GetUnitBarChangeTime(), 1000 + 96000);
  EXPECT_EQ(TextOf("1")->color.Value() >> 24, 255u);
}

// ---- high-command bar ------------------------------------------------------------------

TEST_F(GroupBarsTest, HighCommandSlotsShowTrimmedLabelsAndPageNumbers) {
  std::vector<Ref<AIGroup>> groups;
  auto add = [&](const char *name) {
    // The vector holds the groups for the test, while L's entries refer to them. Emptying a place
    // in the vector later removes a group without touching L's list.
    groups.push_back(new AIGroup(true));
    AIHCGroup entry;
    entry.name = name;
    entry.group = groups.back().GetRef();
    L->AddHCGroup(entry);
  };
  add(" B");
  add("Alpha");
  add("\xD0\x90\xD0\x91\xD0\x92");
  ui.DrawHCBar(L);
  EXPECT_NE(TextOf("B"), nullptr);
  EXPECT_NE(TextOf("Al"), nullptr);
  EXPECT_NE(TextOf("\xD0\x90\xD0\x91"), nullptr);
  EXPECT_NE(TextOf("3"), nullptr);
  EXPECT_EQ(Pictures("normal"), 3);

  // A deleted group takes no slot: the third label moves to the second.
  const float secondLeft = ui.Settings().bar.SlotLeft(1);
  groups[1] = nullptr;
  engine.texts.clear();
  engine.rects.clear();
  ui.DrawHCBar(L);
  EXPECT_EQ(TextOf("Al"), nullptr);
  const auto *moved = TextOf("\xD0\x90\xD0\x91");
  ASSERT_NE(moved, nullptr);
  // The 0.02 is half of a width of 0.04: two Cyrillic letters are four bytes, measured at 0.01
  // each. A label of two Latin letters would have half that width.
  EXPECT_NEAR(moved->x + 0.02f, secondLeft + 0.036f, 1e-5f);
  EXPECT_EQ(Pictures("normal"), 2);
}

TEST_F(GroupBarsTest, TheSecondHighCommandPageCountsFromOne) {
  std::vector<Ref<AIGroup>> groups;
  for (int i = 0; i < 12; ++i) {
    groups.push_back(new AIGroup(true));
    AIHCGroup entry;
    entry.name = "G";
    entry.group = groups.back().GetRef();
    L->AddHCGroup(entry);
  }
  // The first group carries two icons placed by their offsets.
  groups[10]->GetGroupMarkers().AddIcon(Named("icon"), "icon", 0, 1, 0.5f, 1);
  ui.DrawHCBar(L);
  EXPECT_EQ(Pictures("next"), 1);
  engine.texts.clear();
  engine.rects.clear();
  ui.hcBarFirst = 10;
  ui.DrawHCBar(L);
  std::vector<std::string> numbers;
  for (const std::string &text : Texts())
    if (text != "G") numbers.push_back(text);
  // Numbers restart on each high-command page, so groups eleven and twelve show 1 and 2. The unit
  // bar differs: it shows the units' numbers in the group.
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Pictures("prev"), 1);
  const auto *icon = PictureOf("icon");
  ASSERT_NE(icon, nullptr);
  const float left = ui.Settings().bar.SlotLeft(0);
  EXPECT_NEAR(icon->rect.x, std::round((left + 0.01f + 0.5f * 0.02f) * 800), 0.5f);
  EXPECT_NEAR(icon->rect.y, std::round((0.9f + 0.01f + 0.02f) * 600), 0.5f);
  EXPECT_EQ(icon->pars.colorTL.Value() >> 24, 255u);
}

// ---- units menu ------------------------------------------------------------------------

TEST_F(GroupBarsTest, UnitsMenuItemsFollowTheGroup) {
  ui.fixedUnitsMenu = new Menu();
  ui.fixedUnitsMenu->AddItem(new MenuItem(RString("Fixed"), -1, 200));
  // Four on foot in the main team.
  D->RemoveFromGroup();
  // L is left out of the unit rows, and A, B and C give 96 to 98. With one team in use there are
  // no team items, and the fixed items follow after a separator.
  EXPECT_EQ(MenuCommands(), (std::vector<int>{107, -1, 96, 97, 98, -1, 200}));
  EXPECT_EQ(menu.items[0]->shortcuts.Size(), 1);
  EXPECT_EQ(menu.items[0]->shortcuts[0], 41);
  EXPECT_EQ(menu.items[2]->shortcuts[0], 60);
  // Teams 2, 4 and main.
  ui.SetTeam(A, 2);
  ui.SetTeam(B, 4);
  // Items for teams 2 and 4 are 109 plus the team number, and the main team's 109 comes after
  // them. They appear once more than one team has members.
  EXPECT_EQ(MenuCommands(), (std::vector<int>{107, -1, 111, 113, 109, -1, 96, 97, 98, -1, 200}));
}

TEST_F(GroupBarsTest, UnitsMenuListsVehiclesWithTwoCrewOfTheGroup) {
  ui.fixedUnitsMenu = new Menu();
  // L commands (and guns) a car that A drives: my vehicle, crew "1, 2".
  EntityAIFull *car = Vehicle(L, A, L);
  world.SetCameraOnObject(car);
  const std::vector<int> commands = MenuCommands();
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(commands[2], 108);
  // L holds two seats but is listed once, so the crew reads "1, 2" and not "1, 2, 1".
  EXPECT_EQ(std::string(GetPlainText(menu.items[2]->text.GetRef(), nullptr).Data()), "Mine Thing1, 2");
  // B and a stranger share a car: no vehicle item for it.
  Ref<AIUnit> stranger = new AIUnit(nullptr);
  EntityAIFull *shared = Vehicle(stranger, B, nullptr);
  (void)shared;
  const std::vector<int> again = MenuCommands();
  int vehicles = 0;
  // Counts the player's own vehicle, 108, together with the range 114 to 125 for others. Five
  // units reach only command 99, so no unit row can be mistaken for a vehicle here.
  for (int command : again) vehicles += command == 108 || (command >= 114 && command < 126) ? 1 : 0;
  EXPECT_EQ(vehicles, 1);
}

TEST_F(GroupBarsTest, LargeGroupsGetOneUnitsItemAndKeysStopAfterSlotEleven) {
  ui.fixedUnitsMenu = new Menu();
  // 5 units + 13 = 18; items before the list: 2; 2 + 18 = 20 lists all.
  for (int i = 0; i < 13; ++i) NewUnit("E", Vector3P(10.0f + float(i), 0, 0));
  std::vector<int> commands = MenuCommands();
  // Two leading items, 17 units without L, and the separator before the empty fixed menu.
  EXPECT_EQ(commands.size(), 2u + 17u + 1u);
  // The unit rows follow "all units" and its separator (their commands
  // 95 + i reach into the ids of the team items from slot 12 on).
  for (int row = 2; row < 19; ++row) {
    const Ref<MenuItem> &item = menu.items[row];
    const int slot = row - 1;
    EXPECT_EQ(item->command, 95 + slot);
    if (slot <= 11) {
      ASSERT_EQ(item->shortcuts.Size(), 1) << slot;
      EXPECT_EQ(item->shortcuts[0], 59 + slot);
    } else {
      EXPECT_EQ(item->shortcuts.Size(), 0) << slot;
    }
  }
  NewUnit("E", Vector3P(30, 0, 0));
  commands = MenuCommands();
  // The nineteenth unit makes 2 + 19 = 21, one above the limit, so a single item replaces the
  // whole list of units.
  EXPECT_EQ(commands, (std::vector<int>{107, -1, 126, -1}));
}

TEST_F(GroupBarsTest, AloneInACrewedVehicleOnlyThatVehicleIsOffered) {
  for (AIUnit *unit : {A, B, C, D}) unit->RemoveFromGroup();
  ui.fixedUnitsMenu = new Menu();
  ui.fixedUnitsMenu->AddItem(new MenuItem(RString("Fixed"), -1, 200));
  Ref<AIUnit> gunner = new AIUnit(nullptr);
  // Despite its name, the variable goes into the driver's seat, and L commands and guns. The other
  // man belongs to no group, yet the vehicle is offered: the player's own vehicle does not need
  // two crew from the group in this case.
  EntityAIFull *tank = Vehicle(L, gunner, L);
  world.SetCameraOnObject(tank);
  EXPECT_EQ(MenuCommands(), (std::vector<int>{108, -1, 200}));
}

TEST_F(GroupBarsTest, TheSelectionSurvivesTheRebuild) {
  ui.fixedUnitsMenu = new Menu();
  ui.SelectUnit(B);
  MenuCommands();
  // Row 3 is B's: "all units", the separator and A come before it. The mark follows the unit
  // selected in the interface, while this index is the menu's own cursor.
  menu.selected = 3;
  ASSERT_EQ(menu.items[3]->command, 97);
  EXPECT_TRUE(menu.items[3]->marked);
  EXPECT_FALSE(menu.items[2]->marked);
  // A unit before it leaves: command 97 is found at its new place.
  A->RemoveFromGroup();
  MenuCommands();
  ASSERT_EQ(menu.items[menu.selected]->command, 97);
  // Unit commands stay with the unit's number, so B keeps 97 although he moves up one row. Once B
  // is gone no row carries 97, and index 2 stays, now on C's row.
  EXPECT_EQ(menu.selected, 2);
  // Its own unit leaves: the index stays.
  B->RemoveFromGroup();
  MenuCommands();
  EXPECT_EQ(menu.selected, 2);
}

TEST_F(GroupBarsTest, UnitTextsNameAIUnitsInMultiplayer) {
  world.SetMode(World::GModeNetware);
  ui.SetTeam(C, 1);
  Ref<INode> text = ui.CreateUnitText(3, C);
  const RString plain = GetPlainText(text.GetRef(), nullptr);
  // A search limited to position 0 checks that the text starts this way. The leading 3 is the
  // number passed in, not C's number in the group, which is 4.
  EXPECT_EQ(std::string(plain.Data()).rfind("3 (AI):", 0), 0u) << plain.Data();
  world.SetMode(World::GModeArcade);
  const RString single = GetPlainText(ui.CreateUnitText(3, C).GetRef(), nullptr);
  EXPECT_EQ(std::string(single.Data()).rfind("3:", 0), 0u) << single.Data();
}

TEST_F(GroupBarsTest, TheConsoleColumnListsTheUnitsWithoutKeys) {
  float width = 0;
  ui.DrawUnitsColumn(menu, 0.1f, 0.1f, width, 0.5f, 1);
  std::vector<int> commands;
  for (const Ref<MenuItem> &item : menu.items) {
    commands.push_back(item->command);
    EXPECT_EQ(item->shortcuts.Size(), 0);
  }
  // The column holds just the four units below the leader, with no "all units" item, separator or
  // fixed items.
  EXPECT_EQ(commands, (std::vector<int>{96, 97, 98, 99}));
}

} // namespace

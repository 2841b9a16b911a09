// Command menus and items as built and as read from classes, the cursor
// movement, the packed colour with a given alpha, and the action offer's
// fade and current entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/HierWalker/hierWalker.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/keyNames.hpp"
#include "lib/Ui/menus.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using MenusTest = uitest::UiTest;

// The plain text of a text tree: its runs in order.
std::string Plain(const INode *node) {
  // A missing tree reads as the empty text, so callers can compare without a null check of their
  // own.
  if (!node) return "";
  // A run may have null data, and a std::string must not be built from a null pointer.
  if (auto *run = dynamic_cast<const TextASCII *>(node)) return run->GetText().Data() ? run->GetText().Data() : "";
  std::string text;
  // The children are joined depth first with nothing added between them. A node that is neither a
  // run nor a section contributes no text.
  if (auto *section = dynamic_cast<const NodeStructured *>(node))
    for (int i = 0; i < section->NChildren(); ++i) text += Plain(section->GetChild(i));
  return text;
}

class MenuLoadTest : public uitest::UiTest {
protected:
  static void SetUpTestSuite() { texttest::EnsureTextTypes(); }
  void SetUp() override {
    uitest::UiTest::SetUp();
    types.Register("x", &AttrString::Create);
  }
  float Evaluate(const ExpressionCode &code, float a, float b) {
    // The values are matched to the variables by position: inputs[0] is "a" and inputs[1] is "b",
    // in the order of the names array below.
    const float inputs[2] = {a, b};
    float value = -1;
    // This has to be EXPECT, because ASSERT returns without a value and cannot stand in a function
    // that returns a float.
    EXPECT_TRUE(code.Evaluate(value, inputs, 2));
    return value;
  }
  const RString names[2] = {RString("a"), RString("b")};
  AttributeTypeRegistry types;
};

TEST_F(MenuLoadTest, ItemsAreReadFromTheirClasses) {
  // The items array gives the order of the items. "Missing" is present in the class, but as a
  // value and not as a class, so it must be passed over just like an absent name.
  Config("class RscOrders { title = \"Orders\"; items[] = {\"Move\", \"Missing\", \"Sep\"}; contexsensitive = 1;"
         " class Move { title = \"Move\"; shortcuts[] = {2, 3}; command = 10; menu = \"MoveMenu\";"
         " class Params { x = \"1\"; }; show = \"a * 2\"; enable = \"b\"; cursorTexture = \"\\ui\\cur\";"
         " priority = 5; };"
         " class Sep { command = -1; };"
         " Missing = 4; };");
  // The log has to exist before the load so that it catches the line about the skipped name.
  banktest::FrameLines log;
  Menu menu;
  ASSERT_TRUE(menu.LoadFromResource("RscOrders", &types, names, 2));
  EXPECT_STREQ(menu.name.Data(), "RscOrders");
  EXPECT_EQ(Plain(menu.title.GetRef()), "Orders");
  EXPECT_TRUE(menu.contextSensitive);
  EXPECT_TRUE(log.Has("Missing")) << "the name that finds no class is logged";
  ASSERT_EQ(menu.items.Size(), 2) << "and skipped";

  const MenuItem &move = *menu.items[0];
  EXPECT_EQ(Plain(move.text.GetRef()), "Move");
  // Both references point to one node after loading. They part only when a command is given
  // another label.
  EXPECT_EQ(move.displayText.GetRef(), move.text.GetRef());
  ASSERT_EQ(move.shortcuts.Size(), 2);
  EXPECT_EQ(move.shortcuts[0], 2);
  EXPECT_EQ(move.shortcuts[1], 3);
  EXPECT_EQ(move.command, 10);
  EXPECT_STREQ(move.submenu.Data(), "MoveMenu");
  EXPECT_EQ(move.priority, 5);
  auto *x = dynamic_cast<AttrString *>(const_cast<MenuItem &>(move).attributes.Get("x", types));
  ASSERT_NE(x, nullptr);
  EXPECT_STREQ(x->GetValue().Data(), "1");
  ASSERT_TRUE(move.hasShowCondition && move.hasEnableCondition);
  EXPECT_EQ(Evaluate(move.showCondition, 1.5f, 0), 3) << "a * 2 over the names";
  // With a = 0 and b = 5 the result is 0, so the show condition reads "a" alone. The next check
  // gives 7 from b = 7 in the same way for the enable condition.
  EXPECT_EQ(Evaluate(move.showCondition, 0, 5), 0);
  EXPECT_EQ(Evaluate(move.enableCondition, 0, 7), 7);
  // The fake bank counts loads under the normalized name, so the lookup has to go through the same
  // normalization.
  const std::string texture = NormalizeTextureName(RString("\\ui\\cur")).Data();
  EXPECT_TRUE(texture.ends_with("ui\\cur.paa")) << texture;
  EXPECT_EQ(engine.textBank.loads[texture], 1);
  EXPECT_TRUE(move.visible && move.enabled && !move.checked && !move.marked);

  const MenuItem &separator = *menu.items[1];
  // Command -1 alone makes the item a separator. Its class has no title, which leaves the text
  // null instead of empty.
  EXPECT_TRUE(separator.IsSeparator());
  EXPECT_FALSE(separator.IsSelectable());
  EXPECT_EQ(separator.priority, -1);
  EXPECT_EQ(separator.text, nullptr);
  EXPECT_FALSE(separator.hasShowCondition);
}

TEST_F(MenuLoadTest, ItemsMayBeAClassAndDefaultsStand) {
  Config("class RscList { class Items { class A { title = \"A\"; }; x = 1; class B { command = 3; }; }; };");
  Menu menu;
  ASSERT_TRUE(menu.LoadFromResource("RscList", &types, names, 2));
  ASSERT_EQ(menu.items.Size(), 2) << "the value entry is skipped";
  EXPECT_EQ(Plain(menu.items[0]->text.GetRef()), "A");
  // No command and the separator command are different values, which is why this item can still be
  // selected.
  EXPECT_EQ(menu.items[0]->command, MenuItem::NoCommand);
  EXPECT_TRUE(menu.items[0]->IsSelectable()) << "an item without a command";
  EXPECT_EQ(menu.items[0]->priority, -1);
  EXPECT_EQ(menu.items[1]->command, 3);
  EXPECT_FALSE(menu.contextSensitive);
  EXPECT_EQ(menu.title, nullptr);

  banktest::FrameLines log;
  Menu missing;
  EXPECT_FALSE(missing.LoadFromResource("RscNone", &types, names, 2));
  EXPECT_TRUE(log.Has("RscNone"));
  // A failed load leaves the menu as it was built, with neither name nor items.
  EXPECT_EQ(missing.items.Size(), 0);
  EXPECT_TRUE(missing.name.IsEmpty());
}

TEST_F(MenuLoadTest, CommandsAreCheckedAndRelabelled) {
  Menu menu;
  menu.AddItem(new MenuItem(RString("Fire"), -1, 10));
  menu.AddItem(new MenuItem(RString("Stop"), -1, 11));
  menu.AddItem(new MenuItem(RString("Fire too"), -1, 10));
  // All items with the command are marked, here the first and the third, and the return value
  // tells whether there was one at all.
  EXPECT_TRUE(menu.CheckCommand(10, true));
  EXPECT_TRUE(menu.items[0]->checked && menu.items[2]->checked);
  EXPECT_FALSE(menu.items[1]->checked);
  EXPECT_FALSE(menu.CheckCommand(99, true));
  EXPECT_FALSE(menu.items[1]->checked);

  // Only the displayed text is exchanged. The item's own text stays, so from here on the two
  // references no longer share a node.
  EXPECT_TRUE(menu.SetCommandText(10, RString("<t>New</t>")));
  EXPECT_EQ(Plain(menu.items[0]->displayText.GetRef()), "New");
  EXPECT_EQ(Plain(menu.items[0]->text.GetRef()), "Fire") << "the text is kept";
  EXPECT_EQ(Plain(menu.items[1]->displayText.GetRef()), "Stop");
  EXPECT_FALSE(menu.SetCommandText(99, RString("x")));
}

TEST_F(MenuLoadTest, TheCursorMovesOverSelectableItems) {
  // S selectable, X separator, H hidden, D disabled.
  struct Case {
    const char *items;
    int start;
    // In "SXS" from 2, fixing stays at 2, next wraps round to 0 and previous steps over the
    // separator to 0. In "HSD" only index 1 can be selected, so all three moves land there. With
    // nothing selectable, an index in range stays, while 7 in "XX" becomes the item count 2. A
    // negative start counts as 0: in "SS" next then goes to 1 and previous wraps to 1.
    int fix, next, prev;
  } cases[] = {
      {"XX", 1, 1, 1, 1},  {"SXS", 2, 2, 0, 0}, {"SXS", 0, 0, 2, 2}, {"HSD", 0, 1, 1, 1},
      {"XS", 7, 1, 1, 1},  {"XX", 7, 2, 2, 2},  {"", 3, 0, 0, 0},    {"SS", -4, 0, 1, 1},
      {"SXSX", 3, 0, 0, 2},
  };
  for (const Case &c : cases) {
    for (int move = 0; move < 3; ++move) {
      SCOPED_TRACE(std::string(c.items) + " from " + std::to_string(c.start) + " move " + std::to_string(move));
      // Each move gets a fresh menu, since every one of them changes the selection.
      Menu menu;
      for (const char *k = c.items; *k; ++k) {
        Ref<MenuItem> item = new MenuItem(RString("i"), -1, *k == 'X' ? MenuItem::SeparatorCommand : 1);
        item->visible = *k != 'H';
        item->enabled = *k != 'D';
        menu.AddItem(item);
      }
      // The field is written directly, so a start outside the items, such as 7 or -4, reaches the
      // move unchanged.
      menu.selected = c.start;
      if (move == 0) menu.FixCursor();
      if (move == 1) menu.CursorNext();
      if (move == 2) menu.CursorPrev();
      EXPECT_EQ(menu.selected, move == 0 ? c.fix : move == 1 ? c.next : c.prev);
    }
  }
}

TEST_F(MenuLoadTest, ItemsBuiltInCode) {
  MenuItem fire(RString("Fire"), 57, 3, RString(), false, RString());
  ASSERT_NE(dynamic_cast<TextASCII *>(fire.text.GetRef()), nullptr) << "a plain run";
  EXPECT_EQ(Plain(fire.text.GetRef()), "Fire");
  EXPECT_EQ(fire.displayText.GetRef(), fire.text.GetRef());
  ASSERT_EQ(fire.shortcuts.Size(), 1);
  EXPECT_EQ(fire.shortcuts[0], 57);
  EXPECT_EQ(fire.priority, -1);
  EXPECT_EQ(fire.cursorTexture, nullptr);
  EXPECT_EQ(MenuItem(RString("Fire"), -1, 3).shortcuts.Size(), 0);
  EXPECT_EQ(MenuItem(RString("Zero"), 0, 3).shortcuts.Size(), 1) << "code 0 is a key";

  // The blank between the two marked runs is kept as text of its own, which gives "Bold run".
  MenuItem marked(RString("<t>Bold</t> <t>run</t>"), -1, 3, RString("Sub"), true, RString("\\ui\\cur"));
  auto *root = dynamic_cast<NodeStructured *>(marked.text.GetRef());
  ASSERT_NE(root, nullptr) << "markup is parsed";
  EXPECT_EQ(Plain(root), "Bold run");
  EXPECT_STREQ(marked.submenu.Data(), "Sub");
  EXPECT_EQ(engine.textBank.loads[NormalizeTextureName(RString("\\ui\\cur")).Data()], 1);

  const int32_t codes[] = {4, 5};
  // The item was built with key -1 and so has an empty list. The two added codes are all it holds,
  // in their given order.
  marked.AddShortcuts(codes, 2);
  ASSERT_EQ(marked.shortcuts.Size(), 2);
  EXPECT_EQ(marked.shortcuts[1], 5);
  AttributeTypeRegistry types;
  types.Register("x", &AttrString::Create);
  marked.SetAttribute("x", RString("v"), types);
  auto *x = dynamic_cast<AttrString *>(marked.attributes.Get("x", types));
  ASSERT_NE(x, nullptr);
  EXPECT_STREQ(x->GetValue().Data(), "v");

  Menu titled(RString("Orders"));
  EXPECT_EQ(Plain(titled.title.GetRef()), "Orders");
  // This differs from a menu read from a class without a title, whose title stays null.
  EXPECT_NE(Menu(RString()).title, nullptr) << "an empty text gives an empty title";
  EXPECT_TRUE(titled.enabled && titled.visible && !titled.contextSensitive);
  EXPECT_EQ(titled.selected, 0);
}

TEST_F(MenusTest, PackedColourTakesTheGivenAlpha) {
  // The bytes run alpha, red, green, blue from the top. The colour's own alpha of 0.2 is ignored
  // and the given 255 is used.
  EXPECT_EQ(PackedColorWithAlpha(Color(0, 1, 0, 0.2f), 255).Value(), 0xFF00FF00u);
  // Alpha 100 is 0x64 and red 0.5 becomes 0x80. Green 2 is limited to 0xFF and blue -1 to 0x00, so
  // neither spills into its neighbour.
  EXPECT_EQ(PackedColorWithAlpha(Color(0.5f, 2, -1, 1), 100).Value(), 0x6480FF00u);
  // Cut to eight bits, 300 would be 44; it has to be limited to 255 instead.
  EXPECT_EQ(PackedColorWithAlpha(Color(1, 1, 1, 1), 300).Value() >> 24, 255u);
}

class KeyLabelTest : public uitest::UiTest {
protected:
  static void SetUpTestSuite() { texttest::EnsureTextTypes(); }
  void TearDown() override {
    // The input is global and the cases switch this flag on, so it is cleared for the tests that
    // follow.
    GInput().keyLock = false;
    uitest::UiTest::TearDown();
  }
};

TEST_F(KeyLabelTest, ItemsAreLabelledByTheirFirstUsableCode) {
  Config("class RscButtonImages { class Accept { id = 0x50000; image = \"accept.paa\"; size = 0.8; }; };");
  struct Case {
    std::vector<int32_t> codes;
    bool pad, selected;
    // Code 0x50002 gives a label only while the pad flag is set, and 0x10003 is passed over in
    // favour of 0x1C behind it. An item without codes is labelled 0x50000 if it is selected and
    // the flag is set, and otherwise gets none.
    int32_t label; // -1: none
  } cases[] = {
      {{0x1C}, false, false, 0x1C},
      {{0x50002}, false, false, -1},
      {{0x50002}, true, false, 0x50002},
      {{0x10003, 0x1C}, false, false, 0x1C},
      {{}, true, true, 0x50000},
      {{}, false, true, -1},
  };
  for (const Case &c : cases) {
    MenuItem item(RString("Item"), -1, 1);
    for (int32_t code : c.codes) item.shortcuts.Add(code);
    GInput().keyLock = c.pad;
    GInput().keyLock2 = 0;
    Ref<INode> label;
    const bool made = CreateMenuShortcutText(item, label, c.selected);
    EXPECT_EQ(made, c.label >= 0) << c.label;
    if (c.label < 0) {
      EXPECT_EQ(label.GetRef(), nullptr);
      continue;
    }
    auto *node = dynamic_cast<NodeStructured *>(label.GetRef());
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->NChildren(), 1);
    // The config above gives this id a picture, so the label is an image. The other codes have
    // none and fall back to the key's name.
    if (c.label == 0x50000) {
      EXPECT_STREQ(node->GetChild(0)->GetTypeName(), "TextImage") << "a code with a picture";
    } else {
      auto *run = dynamic_cast<TextASCII *>(node->GetChild(0));
      ASSERT_NE(run, nullptr);
      EXPECT_STREQ(run->GetText().Data(), FormatKeyName(c.label).Data());
    }
  }
}

class ActionMenuTest : public uitest::UiTest {
protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    // The clock is global. It is kept here because the tests set it, and is put back in TearDown.
    _previousTime = Glob().time;
  }
  void TearDown() override {
    Glob().time = _previousTime;
    uitest::UiTest::TearDown();
  }
  static UIAction Entry(Action *action, bool listed = true) {
    UIAction entry(action);
    entry.show = listed;
    return entry;
  }
  int32_t _previousTime = 0;
};

TEST_F(ActionMenuTest, ListFadesBetweenTenAndTwelveSeconds) {
  UIActionMenu menu;
  menu.changeTime = 1000;
  const struct {
    int32_t time;
    // Counted from the change at 1000 ms, 11000 is 10 s later and still full. 12000 is 11 s,
    // halfway through the two seconds of fading, so 0.5. 13000 is 12 s and gives 0, and later
    // times stay at 0 instead of turning negative.
    float fade;
  } cases[] = {{11000, 1.0f}, {12000, 0.5f}, {13000, 0.0f}, {20000, 0.0f}};
  for (const auto &c : cases) {
    Glob().time = c.time;
    EXPECT_NEAR(menu.GetFade(), c.fade, 1e-5) << c.time;
  }
}

TEST_F(ActionMenuTest, ActionNoLongerOfferedIsDropped) {
  Ref<Action> getIn = new ActionBasic(UIActionType(1));
  Ref<Action> heal = new ActionBasic(UIActionType(2));
  Ref<Action> hidden = new ActionBasic(UIActionType(3));
  UIActionMenu menu;
  EXPECT_EQ(menu.GetCurrentIndex(), -1) << "nothing listed";

  // The hidden entry comes first on purpose: the index returned below is 1, so it counts all
  // entries and not just the listed ones.
  menu.entries.Add(Entry(hidden, false));
  menu.entries.Add(Entry(getIn));
  menu.entries.Add(Entry(heal));
  EXPECT_EQ(menu.GetCurrentIndex(), 1) << "the first listed entry";

  // This is another object than the one in the list, so the match cannot rest on the pointer.
  menu.current = new ActionBasic(UIActionType(2));
  menu.currentPriority = 3;
  EXPECT_EQ(menu.GetCurrentIndex(), 2) << "the same type on the same target";
  EXPECT_EQ(menu.currentPriority, 3);

  menu.current = new ActionBasic(UIActionType(7));
  menu.listOpen = true;
  // The query also changes the menu. Type 7 is not in the list, so the current action is released,
  // its priority falls to the lowest float, the list closes and the first listed entry is
  // returned.
  EXPECT_EQ(menu.GetCurrentIndex(), 1);
  EXPECT_EQ(menu.current, nullptr);
  EXPECT_EQ(menu.currentPriority, -3.4028235e38f);
  EXPECT_FALSE(menu.listOpen);
  // This is the negative float closest to zero at full precision. It lies above the dropped
  // priority of -3.4e38 and below any ordinary positive one.
  EXPECT_EQ(UIActionMenu::FadedOutPriority, -1.1754944e-38f);
}

} // namespace

// Command menus and items as built, the packed colour with a given alpha,
// and the action offer's fade and current entry.
#include <gtest/gtest.h>

#include <vector>

#include "El/HierWalker/hierWalker.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/keyNames.hpp"
#include "lib/Ui/menus.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using MenusTest = uitest::UiTest;

TEST_F(MenusTest, MenusStartEmptyWithTheFirstItemSelected) {
  Ref<Menu> menu = new Menu("#USER");
  EXPECT_EQ(menu->items.Size(), 0);
  EXPECT_EQ(menu->selected, 0);
  EXPECT_EQ(menu->GetSelected(), nullptr);
  menu->AddItem(new MenuItem(RString("Move"), 0x02, 5, RString("#MOVE")));
  menu->AddItem(new MenuItem(RString(), 0, MenuItem::SeparatorCommand));
  ASSERT_EQ(menu->items.Size(), 2);
  const MenuItem &move = *menu->items[0];
  EXPECT_EQ(menu->GetSelected(), &move);
  ASSERT_EQ(move.shortcuts.Size(), 1);
  EXPECT_EQ(move.shortcuts[0], 0x02);
  EXPECT_STREQ(move.submenu.Data(), "#MOVE");
  EXPECT_FALSE(move.IsSeparator());
  EXPECT_EQ(move.displayText.GetRef(), move.text.GetRef());
  EXPECT_TRUE(menu->items[1]->IsSeparator());
  EXPECT_EQ(menu->items[1]->shortcuts.Size(), 0) << "key 0 is none";
}

TEST_F(MenusTest, PackedColourTakesTheGivenAlpha) {
  EXPECT_EQ(PackedColorWithAlpha(Color(0, 1, 0, 0.2f), 255).Value(), 0xFF00FF00u);
  EXPECT_EQ(PackedColorWithAlpha(Color(0.5f, 2, -1, 1), 100).Value(), 0x6480FF00u);
  EXPECT_EQ(PackedColorWithAlpha(Color(1, 1, 1, 1), 300).Value() >> 24, 255u);
}

class KeyLabelTest : public uitest::UiTest {
protected:
  static void SetUpTestSuite() { texttest::EnsureTextTypes(); }
  void TearDown() override {
    GInput().keyLock = false;
    uitest::UiTest::TearDown();
  }
};

TEST_F(KeyLabelTest, ItemsAreLabelledByTheirFirstUsableCode) {
  Config("class RscButtonImages { class Accept { id = 0x50000; image = \"accept.paa\"; size = 0.8; }; };");
  struct Case {
    std::vector<int32_t> codes;
    bool pad, selected;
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
    MenuItem item(RString("Item"), 0, 1);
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

  menu.entries.Add(Entry(hidden, false));
  menu.entries.Add(Entry(getIn));
  menu.entries.Add(Entry(heal));
  EXPECT_EQ(menu.GetCurrentIndex(), 1) << "the first listed entry";

  menu.current = new ActionBasic(UIActionType(2));
  menu.currentPriority = 3;
  EXPECT_EQ(menu.GetCurrentIndex(), 2) << "the same type on the same target";
  EXPECT_EQ(menu.currentPriority, 3);

  menu.current = new ActionBasic(UIActionType(7));
  menu.listOpen = true;
  EXPECT_EQ(menu.GetCurrentIndex(), 1);
  EXPECT_EQ(menu.current, nullptr);
  EXPECT_EQ(menu.currentPriority, -3.4028235e38f);
  EXPECT_FALSE(menu.listOpen);
  EXPECT_EQ(UIActionMenu::FadedOutPriority, -1.1754944e-38f);
}

} // namespace

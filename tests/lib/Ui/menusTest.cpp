// Command menus and items as built, the packed colour with a given alpha,
// and the action offer's fade and current entry.
#include <gtest/gtest.h>

#include "lib/Ui/menus.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/glob.hpp"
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

// The in-game interface's name tables and start-up values.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Es/Framework/appInit.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/inGameUINames.hpp"
#include "lib/Ui/titleEffects.hpp"

namespace {

// Rows 0, 61 and 64 pin the order: an entry put in or taken out before one of them shifts its name
// and fails the check. The loop then rejects a blank name in any row below MenuConditionCount and
// prints its index.
TEST(InGameUINames, MenuConditionsKeepTheirOrder) {
  const RString *names = MenuConditionNames();
  EXPECT_STREQ(names[0].Data(), "HasRadio");
  EXPECT_STREQ(names[61].Data(), "HCCursorOnIconenemy");
  EXPECT_STREQ(names[64].Data(), "CursorOnNeedHeal");
  for (int i = 0; i < MenuConditionCount; ++i) EXPECT_FALSE(names[i].IsEmpty()) << i;
}

TEST(InGameUINames, TablesTranslateBothWays) {
  struct Case {
    const char *what;
    const EnumNameEntry *table;
    // A value is not a row index: the combat modes begin at -1, so the lookup has to compare
    // values.
    int32_t value;
    const char *name;
    const char *display; // null: none
  } cases[] = {
      {"event", InGameUIEventNames, 2, "Action", nullptr},
      {"team", UITeamNames, 4, "Yellow", nullptr},
      {"team past the end", UITeamNames, 5, "", nullptr},
      {"controller", ControllerTypeNames, 2, "Wheel", nullptr},
      {"skill", AbilityKindNames, 9, "General", nullptr},
      {"combat mode", SemaphoreNames, -1, "NO CHANGE", "STR_NO_CHANGE"},
      {"combat mode", SemaphoreNames, 0, "BLUE", "STR_IGNORE"},
      {"formation", FormationNames, 1, "STAG COLUMN", "STR_STAGGERED"},
      {"formation", FormationNames, 8, "FILE", "STR_FILE"},
      {"title effect", TitEffectNames, 8, "PLAIN NOFADE", "STR_TITEFFECT_PLAIN_NOFADE"},
  };
  for (const Case &c : cases) {
    const RStringB &name = GetEnumName(c.table, c.value);
    // An unknown value, such as team 5, may give a name whose Data() is null. EXPECT_STREQ tells
    // null from "", so null is turned into "" first.
    EXPECT_STREQ(name.Data() ? name.Data() : "", c.name) << c.what;
    const char *display = GetEnumDisplayName(c.table, c.value);
    // Tables without display strings must give a null pointer, not an empty text, hence the
    // separate branch.
    if (c.display) EXPECT_STREQ(display, c.display) << c.what;
    else EXPECT_EQ(display, nullptr) << c.what;
  }
  EXPECT_EQ(GetEnumValue(InGameUIEventNames, "action"), 2);
  EXPECT_EQ(GetEnumValue(InGameUIEventNames, "ACTION"), 2);
  // Test for a miss with EnumValueNotFound and not with "below zero": -1 is the real value of "NO
  // CHANGE".
  EXPECT_EQ(GetEnumValue(InGameUIEventNames, "Fire"), EnumValueNotFound);
  EXPECT_EQ(GetEnumValue(SemaphoreNames, "no change"), -1);
  EXPECT_FLOAT_EQ(ActionListFadeFactor, 0.5f);
}

TEST(InGameUINames, AttributeRegistryIsFilledByAStartUpNodeOfPriorityFour) {
  const AppInitNode *node = nullptr;
  const AppInitLinks *head = GAppInitFunctions.Sentinel();
  // The list is circular and closes at its sentinel, which is the end mark and must not be cast to
  // AppInitNode. The null test ends the walk if the links were not set.
  for (const AppInitLinks *at = head->next; at && at != head; at = at->next) {
    const auto *candidate = static_cast<const AppInitNode *>(at);
    if (candidate->function == &InitMenuItemAttributes) node = candidate;
  }
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->priority, 4);

  // Two calls in a row must still leave seven rows, not fourteen, so filling the registry has to
  // be repeatable.
  InitMenuItemAttributes();
  InitMenuItemAttributes();
  const MenuItemAttributeRegistry &registry = MenuItemAttributes();
  const char *expected[] = {"dir", "dist", "vehicle", "target", "action", "getinpos", "expression"};
  ASSERT_EQ(registry.names.RowCount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(registry.names.GetName(i).Data(), expected[i]) << i;
  EXPECT_EQ(registry.factories.Size(), 7);
}

TEST(InGameUINames, MainThreadIsTheOneThatStartedTheProgram) {
  EXPECT_TRUE(IsGameMainThread());
  // Starts as true so that the expected false can come from nowhere but the thread. The join must
  // come before the read, as the lambda writes to this local by reference.
  bool other = true;
  std::thread([&other] { other = IsGameMainThread(); }).join();
  EXPECT_FALSE(other);
}

} // namespace

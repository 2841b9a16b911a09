// The side centres of the world: lookups of sides without a slot, creation
// in the centre mode of the game mode, replacement, removal and deletion.
#include <gtest/gtest.h>

#include "lib/AI/aiBrain.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"

namespace worldcenterstest {

// Checks the table of side centres in a world: which sides own a slot, what creating, adding,
// removing and deleting do to it, and who still holds a replaced centre. Sides 0 to 3 and 7 have a
// slot; 4, 5 and the others tried here do not. Looking such a side up is silent, while creating,
// adding or removing a centre for it writes the Invalid line. The line collector is declared
// before the world, so it still exists while the world is destroyed.
class WorldCentersTest : public ::testing::Test {
protected:
  entitytest::EntityLines lines;
  entitytest::WorldScope scope;
  World &world = scope.world;
  static constexpr const char *Invalid = "error: lib/world(3290) : invalid center";
};

TEST_F(WorldCentersTest, SidesWithoutASlotHaveNoCentreAndNoReport) {
  for (int side : {0, 1, 2, 3, 7}) world.CreateCenter(side);
  for (int side : {4, 5, 6, 8, -1, 9}) EXPECT_EQ(world.GetCenter(side), nullptr) << side;
  EXPECT_TRUE(lines.lines.empty());
}

TEST_F(WorldCentersTest, CreatingFillsTheSlotOfTheSide) {
  AICenter *logic = world.CreateCenter(7);
  ASSERT_NE(logic, nullptr);
  EXPECT_EQ(world.GetCenter(7), logic);
  EXPECT_EQ(logic->GetSide(), 7);

  EXPECT_EQ(world.CreateCenter(4), nullptr);
  EXPECT_EQ(lines.Count(Invalid), 1);
  for (int side : {0, 1, 2, 3}) EXPECT_EQ(world.GetCenter(side), nullptr);
  EXPECT_EQ(world.GetCenter(7), logic);
}

TEST_F(WorldCentersTest, TheCentreModeAndSkillFollowTheGameMode) {
  struct Case {
    int gameMode, centreMode;
    bool network;
  };
  const Case cases[] = {{0, 3, true}, {2, 2, false}, {1, 1, false}};
  for (const Case &c : cases) {
    world.SetMode(c.gameMode);
    // Side 1 is filled anew in each round, so the single skill initialisation counted below
    // belongs to the new centre.
    AICenter *center = world.CreateCenter(1);
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->GetMode(), c.centreMode) << c.gameMode;
    EXPECT_EQ(center->GetSkillInits(), 1);
    EXPECT_EQ(center->GetSkillNetwork(), c.network);
    EXPECT_EQ(CenterModeOfGameMode(c.gameMode), c.centreMode);
  }
}

TEST_F(WorldCentersTest, RemovingByAnotherCentreOfTheSideEmptiesTheSlot) {
  world.CreateCenter(1);
  Ref<AICenter> other = new AICenter(1);
  // other was never in the table: the slot is found by the centre's side, not by its address.
  world.RemoveCenter(other);
  EXPECT_EQ(world.GetCenter(1), nullptr);

  world.DeleteCenter(2);
  EXPECT_TRUE(lines.lines.empty());

  world.AddCenter(other);
  EXPECT_EQ(world.GetCenter(1), other.GetRef());
  Ref<AICenter> unknown = new AICenter(5);
  world.AddCenter(unknown);
  world.RemoveCenter(unknown);
  // One line comes from adding the centre of side 5 and one from removing it.
  EXPECT_EQ(lines.Count(Invalid), 2);
  EXPECT_EQ(world.GetCenter(1), other.GetRef());
}

TEST_F(WorldCentersTest, ASecondCentreOfASideReleasesTheFirst) {
  // The test's own reference keeps the first centre alive after its slot is refilled, so its
  // counter can still be read.
  Ref<AICenter> first = world.CreateCenter(0);
  AICenter *second = world.CreateCenter(0);
  EXPECT_NE(first.GetRef(), second);
  EXPECT_EQ(first->RefCounter(), 1) << "only the test holds the first centre now";
  EXPECT_EQ(world.GetCenter(0), second);
}

} // namespace worldcenterstest

// The team-switch display's frame rules and its OK button's state.
#include <gtest/gtest.h>

#include <string>

#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/userActions.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"

namespace {

class TeamSwitchPersonType : public EntityAIType {
public:
  TeamSwitchPersonType() : EntityAIType(ParamEntryPtr()) { _scope = 1; }
  bool IsAbstract() const override { return false; }
};

class TeamSwitchTest : public uitest::SessionDisplayTest {
protected:
  void SetUp() override {
    SessionDisplayTest::SetUp();
    Config(uitest::SessionDisplayClass(
        "RscDisplayTeamSwitch", 132,
        uitest::SessionListClass("Units", 101) +
            " class OK { type = 1; idc = 1; x = 0.1; y = 0.8; w = 0.2; h = 0.05; text = \"OK\"; };"));
    type = new TeamSwitchPersonType();
    person = new Person(nullptr, type, CreateObjectId{});
    unit = person->CreateUnit();
    GInput().ClearKeys();
  }
  void TearDown() override {
    (void)GInput().GetActionToDo(UATeamSwitch);
    scope.world.SetRealPlayer(nullptr);
    person->SetBrain(nullptr);
    unit = nullptr;
    person = nullptr;
    type = nullptr;
    SessionDisplayTest::TearDown();
  }

  entitytest::WorldScope scope;
  uitest::LobbyNetwork network;
  Ref<TeamSwitchPersonType> type;
  Ref<Person> person;
  Ref<AIUnit> unit;
};

TEST_F(TeamSwitchTest, ARequestedSwitchWaitsWhileTheUnitIsSwitching) {
  Ref<DisplayTeamSwitch> display = new DisplayTeamSwitch(person, nullptr, true);
  display->SetSwitchRequested(true);
  scope.world.SetMode(World::GModeNetware);
  network.serverState = 6;  // would end the display with 2 without the request
  scope.world.SetRealPlayer(person);
  unit->SetLifeState(LifeDeadSwitching);
  display->OnSimulate(nullptr);
  EXPECT_EQ(display->GetExitCode(), -1) << "still switching";
  unit->SetLifeState(LifeAlive);
  display->OnSimulate(nullptr);
  EXPECT_EQ(display->GetExitCode(), 1);

  Ref<DisplayTeamSwitch> lost = new DisplayTeamSwitch(person, nullptr, true);
  lost->SetSwitchRequested(true);
  scope.world.SetRealPlayer(nullptr);
  lost->OnSimulate(nullptr);
  EXPECT_EQ(lost->GetExitCode(), 1) << "no real player";
}

TEST_F(TeamSwitchTest, TheKeyTheModeAndTheServerStateDecide) {
  const struct {
    bool respawn, key;
    int mode;
    int32_t serverState;
    int32_t exit;
  } cases[] = {
      {false, true, World::GModeArcade, 7, 2},  {true, true, World::GModeArcade, 7, -1},
      {false, false, World::GModeArcade, 6, -1}, {false, false, World::GModeNetware, 6, 2},
      {false, false, World::GModeNetware, 7, -1}, {true, true, World::GModeNetware, 7, -1},
      {true, false, World::GModeNetware, 0, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "respawn " << c.respawn << " key " << c.key << " mode " << c.mode
                                    << " state " << c.serverState);
    Ref<DisplayTeamSwitch> display = new DisplayTeamSwitch(person, nullptr, c.respawn);
    EXPECT_EQ(display->IsRespawn(), c.respawn);
    scope.world.SetMode(c.mode);
    network.serverState = c.serverState;
    (void)GInput().GetActionToDo(UATeamSwitch);
    if (c.key) GInput().FeedActionPress(UATeamSwitch);
    display->OnSimulate(nullptr);
    EXPECT_EQ(display->GetExitCode(), c.exit);
  }
}

TEST_F(TeamSwitchTest, OKIsEnabledOnlyForAUnitThatCanBeChosen) {
  Ref<DisplayTeamSwitch> display = new DisplayTeamSwitch(person);
  auto *list = dynamic_cast<CListBoxContainer *>(display->GetCtrl(DisplayTeamSwitch::IdcUnits));
  IControl *ok = display->GetCtrl(1);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(ok, nullptr);
  list->Clear();
  list->SetValue(list->AddString("Alpha"), 5);
  list->SetValue(list->AddString("Bravo"), -1);
  list->SetValue(list->AddString("Charlie"), 0);
  const struct {
    int row;
    bool enabled;
  } steps[] = {{1, false}, {0, true}, {1, false}, {2, true}};
  for (const auto &step : steps) {
    list->SetCurSel(step.row, true);
    EXPECT_EQ(ok->IsEnabled(), step.enabled) << "row " << step.row;
  }
  list->SetCurSel(1, false);
  EXPECT_TRUE(ok->IsEnabled()) << "only a selection event updates the button";
  list->Clear();
  display->UpdateButtons();
  EXPECT_FALSE(ok->IsEnabled()) << "no row selected";
}

} // namespace

// The host's mission list: its rows for the chosen world, the resume and
// restart buttons and making the chosen mission current.
#include "lib/Ui/displayServer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Ui/packedMissionsFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace packedtest {

// The display's resource: the two lists, the play and restart buttons as
// statics, and the three row colours.
const char *const ServerResource = R"(
class CfgMissions { class MPMissions { class M4 { directory = "mp\m4"; }; }; };
class RscDisplayServer {
  idd = 17;
  colorMission[] = {1, 1, 1, 1};
  colorMissionEditor[] = {1, 0, 0, 1};
  colorMissionWizard[] = {0, 1, 0, 1};
  class controls {
    class Worlds { idc = 101; type = 5; style = 0; x = 0; y = 0; w = 0.3; h = 0.5; font = "f"; sizeEx = 0.03; rowHeight = 0.03; };
    class Missions { idc = 102; type = 5; style = 0; x = 0.4; y = 0; w = 0.3; h = 0.5; font = "f"; sizeEx = 0.03; rowHeight = 0.03; };
    class Play { idc = 1; type = 0; style = 0; x = 0; y = 0.8; w = 0.2; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
    class Restart { idc = 123; type = 0; style = 0; x = 0.3; y = 0.8; w = 0.2; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
  };
};
)";

class DisplayServerTest : public PackedMissionTest {
protected:
  void SetUp() override {
    PackedMissionTest::SetUp();
    _previousEngine = GEngine;
    uitest::UseWholeScreen(engine);
    GEngine = &engine;
    UseGlobal(ServerResource);
    GlobalStrings("STR_SINGLE_PLAY,Play\nSTR_SINGLE_RESUME,Resume %d/%d/%d %d:%02d\nSTR_SINGLE_RESTART,Restart\n");
    display = std::make_unique<DisplayServer>();
    worlds = dynamic_cast<CListBoxContainer *>(display->GetCtrl(DisplayServer::IDCWorldList));
    missions = dynamic_cast<CListBoxContainer *>(display->GetCtrl(DisplayServer::IDCMissionList));
    ASSERT_NE(worlds, nullptr);
    ASSERT_NE(missions, nullptr);
    for (const char *world : {"Desert", "Sahara"}) worlds->SetData(worlds->AddString(world), world);
    worlds->SetCurSel(0, false);
  }
  void TearDown() override {
    display.reset();
    Glob().config.difficulty = Glob().config.diffDefault = 0;
    GEngine = _previousEngine;
    PackedMissionTest::TearDown();
  }
  void Add(int32_t placement, const char *data, const char *world, const char *name, const char *campaign = "") {
    ServerMissionRecord record;
    record.placement = placement;
    record.data = data;
    record.world = world;
    record.campaign = campaign;
    record.displayName = LocalizedString(name, LocalizedString::PlainText);
    display->GetMissions().Add(record);
  }
  std::string Text(int32_t idc) const {
    ITextContainer *text = GetTextContainer(display->GetCtrl(idc));
    return text ? Str(text->GetText()) : "<missing>";
  }
  bool Shown(int32_t idc) const {
    auto *control = dynamic_cast<Control *>(display->GetCtrl(idc));
    return control && control->IsVisible();
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < missions->GetSize(); ++i)
      rows.push_back(Str(missions->GetText(i)) + "=" + std::to_string(missions->GetValue(i)));
    return rows;
  }

  uitest::UiEngine engine;
  std::unique_ptr<DisplayServer> display;
  CListBoxContainer *worlds = nullptr;
  CListBoxContainer *missions = nullptr;

private:
  Engine *_previousEngine = nullptr;
};

TEST_F(DisplayServerTest, ListsTheWorldsMissionsSortedWithTheirPlacementColours) {
  Add(MPPackedMission, "b", "Desert", "Bravo");
  Add(MPEditorMission, "a", "desert", "Alpha");
  Add(MPWizardMission, "Users\\alpha\\w.par", "", "Charlie");
  Add(MPMissionFolder, "c", "Sahara", "Delta");
  display->FillMissionList("");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha=1", "Bravo=0", "Charlie=2"}));
  EXPECT_EQ(missions->GetFtColor(0), PackedColor(0xFFFF0000));
  EXPECT_EQ(missions->GetSelColor(0), PackedColor(0xFFFF0000));
  EXPECT_EQ(missions->GetFtColor(2), PackedColor(0xFF00FF00));
  EXPECT_EQ(missions->GetSelColor(2), PackedColor(0xFF00FF00));
  EXPECT_EQ(missions->GetFtColor(1), PackedColor(0xFFFFFFFF));
  EXPECT_EQ(Str(missions->GetData(2)), "Users\\alpha\\w.par");
}

TEST_F(DisplayServerTest, SelectsTheNamedRowWithoutTheSelectionEvent) {
  Add(MPPackedMission, "b", "Desert", "Bravo");
  Add(MPMissionFolder, "a", "Desert", "Alpha");
  struct Case {
    const char *select;
    int row;
  } cases[] = {{"B", 1}, {"unknown", 0}, {"a", 0}};
  for (const Case &c : cases) {
    display->FillMissionList(c.select);
    EXPECT_EQ(missions->GetCurSel(), c.row) << c.select;
  }
  // Without a name the chosen row stays chosen.
  display->FillMissionList("b");
  display->FillMissionList("");
  EXPECT_EQ(Str(missions->GetData(missions->GetCurSel())), "b");
}

TEST_F(DisplayServerTest, NoWorldChosenLeavesTheListEmpty) {
  Add(MPPackedMission, "b", "", "Bravo");
  display->FillMissionList("");
  ASSERT_EQ(missions->GetSize(), 1);
  worlds->SetCurSel(-1, false);
  display->FillMissionList("");
  EXPECT_EQ(missions->GetSize(), 0);
}

TEST_F(DisplayServerTest, ResumeButtonLooksInThePlacementsSaveFolder) {
  struct Case {
    int32_t placement;
    const char *data, *world, *campaign, *folder;
  } cases[] = {
      {MPPackedMission, "coop1", "Desert", "", "Saved/mpmissions/coop1.Desert/"},
      {MPEditorMission, "ed1", "Desert", "", "UserSaved/mpmissions/ed1.Desert/"},
      {MPUserMission, "ed2", "Desert", "", "Saved/mpmissions/ed2.Desert/"},
      {MPConfigMission, "M4", "Desert", "", "Saved/mp/m4/"},
      {MPCampaignMission, "m01", "Desert", "C1", "Saved/C1/missions/m01.Desert/"},
      // Listed under every world: the saves of the world it is shown under.
      {MPWizardMission, "w", "", "", "Saved/mpmissions/w.Desert/"},
  };
  // A known time: 2026-03-14 09:05 local.
  std::tm when{};
  when.tm_year = 126, when.tm_mon = 2, when.tm_mday = 14, when.tm_hour = 9, when.tm_min = 5, when.tm_isdst = -1;
  const auto written = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&when)));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.folder);
    display->GetMissions().Clear();
    Add(c.placement, c.data, c.world, "Mission", c.campaign);
    display->FillMissionList("");
    EXPECT_EQ(display->GetResumeKind(), -1);
    EXPECT_EQ(Text(DisplayServer::IDCPlay), "Play");
    EXPECT_FALSE(Shown(DisplayServer::IDCRestart));

    const std::string save = user.Write(std::string(c.folder) + "save.qls", "x");
    std::filesystem::last_write_time(save, written);
    display->UpdateResumeButton(0);
    EXPECT_EQ(display->GetResumeKind(), 1);
    EXPECT_EQ(Text(DisplayServer::IDCPlay), "Resume 3/14/2026 9:05");
    EXPECT_EQ(Text(DisplayServer::IDCRestart), "Restart");
    EXPECT_TRUE(Shown(DisplayServer::IDCRestart));
    EXPECT_TRUE(Shown(DisplayServer::IDCPlay));
    (void)Platform::DeleteFile(save);
  }
  display->UpdateResumeButton(-1);
  EXPECT_EQ(display->GetResumeKind(), -1);
}

TEST_F(DisplayServerTest, ResumeTextAskingForOtherArgumentsIsShownAsItStands) {
  GlobalStrings("STR_SINGLE_RESUME,Resume %s\n");
  Add(MPPackedMission, "coop1", "Desert", "Mission");
  (void)user.Write("Saved/mpmissions/coop1.Desert/save.qls", "x");
  display->FillMissionList("");
  EXPECT_EQ(display->GetResumeKind(), 1);
  EXPECT_EQ(Text(DisplayServer::IDCPlay), "Resume %s");
}

TEST_F(DisplayServerTest, SaveFolderOutsideTheUserFolderIsNotSearched) {
  Add(MPPackedMission, "..\\..\\x", "Desert", "Mission");
  (void)user.Write("../x.Desert/save.qls", "x");
  display->FillMissionList("");
  EXPECT_EQ(display->GetResumeKind(), -1);
}

TEST_F(DisplayServerTest, SelectMissionMakesTheChosenMissionCurrent) {
  Write("u.par", "template = \"mpmissions\\Tmpl\"; island = \"Desert\";");
  struct Case {
    int32_t placement;
    const char *data, *campaign;
    std::vector<std::string> calls;
    const char *saveName;
  } cases[] = {
      {MPPackedMission, "coop1", "",
       {"SetCampaign(game,,reset)", "InitMission(coop1,Desert)", "SetMission(Desert,__cur_mp,mpmissions\\,,,reset)"},
       "coop1"},
      {MPMissionFolder, "coop2", "",
       {"SetCampaign(game,,reset)", "InitMission(,)", "SetMission(Desert,coop2,mpmissions\\,,,reset)"}, "coop2"},
      {MPEditorMission, "ed1", "",
       {"SetCampaign(user,,reset)", "InitMission(,)", "SetMission(Desert,ed1,mpmissions\\,,,reset)"}, "ed1"},
      {MPUserMission, "ed2", "",
       {"SetCampaign(user,,reset)", "InitMission(,)", "SetMission(Desert,ed2,mpmissions\\,,,reset)"}, "ed2"},
      {MPWizardMission, "u.par", "",
       {"SetCampaign(game,,reset)", "InitMission(,)", "SetMission(Desert,Tmpl,mpmissions\\,u.par,Mission,reset)"},
       "Tmpl"},
      {MPCampaignMission, "m01", "C1", {"SetCampaign(game,C1\\,reset)", "SetMission(Desert,m01,missions\\,,,reset)"},
       "m01"},
      {MPConfigMission, "M4", "", {}, "before"},
      {MPDirectBank, "b6", "", {}, "before"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.data);
    display->GetMissions().Clear();
    Add(c.placement, c.data, "Desert", "Mission", c.campaign);
    display->FillMissionList("");
    SetMission("Desert", "before", "missions\\", RString(), RString(), false);
    CurrentCampaignProgress() = {RString("camp"), RString("battle"), RString("mission"), RString(), RString(), RString()};
    Glob().config.diffDefault = 2;
    Glob().config.difficulty = 0;
    log.calls.clear();

    EXPECT_TRUE(display->SelectMission());
    EXPECT_EQ(log.calls, c.calls);
    EXPECT_EQ(Str(MissionSession().GetMissionSaveName()), c.saveName);
    EXPECT_TRUE(CurrentCampaignProgress().campaign.IsEmpty());
    EXPECT_TRUE(CurrentCampaignProgress().battle.IsEmpty());
    EXPECT_TRUE(CurrentCampaignProgress().mission.IsEmpty());
    EXPECT_EQ(Glob().config.difficulty, 2);
  }
  // The user's missions folder was made for the editor's missions.
  EXPECT_TRUE(Platform::FolderExists(user / "MPMissions"));
}

TEST_F(DisplayServerTest, SelectMissionNeedsAWorldAndAMission) {
  EXPECT_FALSE(display->SelectMission());
  Add(MPMissionFolder, "coop2", "Desert", "Mission");
  display->FillMissionList("");
  worlds->SetCurSel(-1, false);
  log.calls.clear();
  EXPECT_FALSE(display->SelectMission());
  EXPECT_TRUE(log.calls.empty());
}

} // namespace packedtest

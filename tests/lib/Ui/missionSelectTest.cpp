// The topmost display, message boxes and mission selection, against a
// recording session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSelect.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/world.hpp"

namespace {

// Writes the calls down as text and does not call the base class, so selecting a mission here
// leaves no current mission behind. The parameters without a name are not recorded.
struct RecordingSession : MissionSessionFunctions {
  std::vector<std::string> calls;
  void SetMission(RString world, RString mission, RString subfolder, RString, RString, bool reset) override {
    // The text puts the mission before the world, the reverse of the parameters: world "intro" and
    // mission "m01" give "mission m01|intro|missions\|reset".
    calls.push_back(std::string("mission ") + mission.Data() + "|" + world.Data() + "|" + subfolder.Data() +
                    (reset ? "|reset" : ""));
  }
  void SetCampaign(bool inUser, RString folder, bool reset) override {
    calls.push_back(std::string("campaign ") + folder.Data() + (inUser ? "|user" : "") + (reset ? "|reset" : ""));
  }
};

class MissionSelection : public ::testing::Test {
protected:
  // The session is a member of the fixture and is installed by address. TearDown has to take it
  // out again, or the global pointer would outlive the object.
  void SetUp() override { SetMissionSession(&session); }
  void TearDown() override { SetMissionSession(nullptr); }
  RecordingSession session;
};

// The name is split at its first dot, and the world ends at the next one: "a.b.c" gives mission
// "a" and world "b". An empty mission part is accepted, but a name without a dot gives false and
// no call.
TEST_F(MissionSelection, ByName) {
  struct Case {
    const char *name;
    bool result;
    const char *call;
  } cases[] = {
      {"m01.intro", true, "mission m01|intro|missions\\|reset"},
      {"m01.intro.extra", true, "mission m01|intro|missions\\|reset"},
      {"m01", false, nullptr},
      {".intro", true, "mission |intro|missions\\|reset"},
      {"a.b.c", true, "mission a|b|missions\\|reset"},
      {"", false, nullptr},
  };
  for (const Case &c : cases) {
    session.calls.clear();
    EXPECT_EQ(SelectMission(RString(c.name)), c.result) << c.name;
    if (c.call) {
      // Asserted, because the next line indexes the list.
      ASSERT_EQ(session.calls.size(), 1u) << c.name;
      EXPECT_EQ(session.calls[0], c.call);
    } else {
      EXPECT_TRUE(session.calls.empty()) << c.name;
    }
  }
}

// The last part of the path is taken as a file and dropped; the folder before it is mission.world.
// It is split at the last dot, so "a.b.c" gives "a.b" and "c", unlike in SelectMission. The
// recorded names are in lower case. "missions\m01.intro" fails because its last part counts as the
// file.
TEST_F(MissionSelection, ByPath) {
  struct Case {
    // Without a "missions" folder after the campaign the subfolder is empty, as in "mission
    // m|w||reset". A path starting with "missions" selects an empty campaign.
    const char *path;
    const char *campaign; // null: answers false
    const char *mission;
  } cases[] = {
      {"Campaigns\\Camp1\\Missions\\M01.Intro\\mission.zxm", "campaign campaigns\\camp1\\|reset",
       "mission m01|intro|missions\\|reset"},
      {"work\\campaigns\\c\\m.w\\x", "campaign work\\campaigns\\c\\|reset", "mission m|w||reset"},
      {"missions\\m01.intro\\mission.zxm", "campaign |reset", "mission m01|intro|missions\\|reset"},
      {"missions\\a.b.c\\f", "campaign |reset", "mission a.b|c|missions\\|reset"},
      {"campaigns\\m01.intro\\mission.zxm", nullptr, nullptr},
      {"m01.intro\\mission.zxm", nullptr, nullptr},
      {"missions\\m01.intro", nullptr, nullptr},
      {"nofolder", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    session.calls.clear();
    CampaignProgress &progress = CurrentCampaignProgress();
    // Set before each call, so that a success shows the battle cleared and a failure shows it
    // untouched.
    progress.battle = "b1";
    EXPECT_EQ(SelectMissionByPath(RString(c.path)), c.campaign != nullptr) << c.path;
    if (c.campaign) {
      ASSERT_EQ(session.calls.size(), 2u) << c.path;
      // The campaign is selected before the mission, and the order of the recorded calls is part
      // of the check.
      EXPECT_EQ(session.calls[0], c.campaign);
      EXPECT_EQ(session.calls[1], c.mission);
      EXPECT_TRUE(progress.battle.IsEmpty());
    } else {
      EXPECT_TRUE(session.calls.empty()) << c.path;
      EXPECT_STREQ(progress.battle.Data(), "b1") << c.path;
    }
  }
}

TEST_F(MissionSelection, OverlongNamesChangeNothing) {
  // The folder part is a valid mission; it is the 300 letters of the file name that make the path
  // too long. The refusal comes before any call and before the battle is cleared.
  std::string path = "missions\\m.w\\" + std::string(300, 'f');
  CurrentCampaignProgress().battle = "kept";
  EXPECT_FALSE(SelectMissionByPath(RString(path.c_str())));
  EXPECT_FALSE(SelectMission(RString((std::string(300, 'm') + ".w").c_str())));
  EXPECT_TRUE(session.calls.empty());
  EXPECT_STREQ(CurrentCampaignProgress().battle.Data(), "kept");
}

TEST(MissionSessionModule, KeepsTheCurrentMission) {
  // A null session stands for the built-in one, which keeps what is selected; the recording one
  // above would not.
  SetMissionSession(nullptr);
  EXPECT_TRUE(SelectMissionByPath(RString("campaigns\\c1\\missions\\m.w\\f")));
  EXPECT_STREQ(MissionSession().GetCampaignDirectory().Data(), "campaigns\\c1\\");
  EXPECT_STREQ(GetMissionDirectory().Data(), "campaigns\\c1\\missions\\m.w\\");
  // Leaves no campaign and no mission behind in the built-in session for later tests.
  SetCampaign(false, RString(), false);
  SetMissionInSubdirectory(RString(), RString(), RString(), false);
}

struct RecordingDisplay : Display {
  int boxes = 0;
  void CreateMsgBox(int32_t flags, RString text, int32_t idd, bool structured, const MsgBoxButton *b1,
                    const MsgBoxButton *b2) override {
    ++boxes;
    // Passed on after counting, so that the box is really created and GetMsgBox can be checked.
    Display::CreateMsgBox(flags, text, idd, structured, b1, b2);
  }
};

TEST(TopmostDisplay, FollowsTheChain) {
  World world;
  // GWorld is replaced by a null pointer and then by a local world, so the old pointer has to be
  // restored before the test ends.
  World *saved = GWorld;
  GWorld = nullptr;
  EXPECT_EQ(GetTopmostDisplay(), nullptr);
  EXPECT_FALSE(ShowMsgBox(RString("x"), 1, 2));
  GWorld = &world;
  // A world without a current display answers like no world at all: null, and no message box.
  EXPECT_EQ(GetTopmostDisplay(), nullptr);
  EXPECT_FALSE(ShowMsgBox(RString("x"), 1, 2));

  Ref<RecordingDisplay> first(new RecordingDisplay), second(new RecordingDisplay), third(new RecordingDisplay);
  world.SetOptions(first.GetRef());
  EXPECT_EQ(GetTopmostDisplay(), first.GetRef());
  // The chain runs from first to second to third. The topmost display is its end, so the box goes
  // to third, and first counts none.
  first->SetChild(second.GetRef());
  second->SetChild(third.GetRef());
  EXPECT_EQ(GetTopmostDisplay(), third.GetRef());
  EXPECT_TRUE(ShowMsgBox(RString("text"), 3, 77));
  EXPECT_EQ(third->boxes, 1);
  EXPECT_EQ(first->boxes, 0);
  ASSERT_NE(third->GetMsgBox(), nullptr);
  EXPECT_STREQ(third->GetMsgBox()->text.Data(), "text");
  EXPECT_EQ(third->GetMsgBox()->GetIDD(), 77);
  EXPECT_FALSE(third->GetMsgBox()->structuredText);

  // A current display that is no Display.
  struct OtherOptions : AbstractOptionsUI {
    // The bodies are empty, as the test needs just the type: a current display that does not
    // derive from Display.
    void DrawHUD(EntityAI *, float) override {}
    void SimulateHUD(EntityAI *) override {}
  };
  world.SetOptions(new OtherOptions);
  EXPECT_EQ(GetTopmostDisplay(), nullptr);
  world.SetOptions(nullptr);
  GWorld = saved;
}

} // namespace

#pragma once
// A game folder for the lookup of mission resources and saves: the working
// folder is "game\" of a temporary folder (so that "..\" names a real
// folder outside it), the campaign is "Campaigns\C1\", the mission "m01"
// on the world "Intro" lies in "missions\m01.Intro\", and the player
// "alpha" has a user folder. The global configuration, the descriptions,
// the campaign and mission state and the working folder are restored at
// the end.
#include <gtest/gtest.h>

#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Ui/userFolderFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace missionrestest {

// The mission folder of a mission played beside the campaign: the
// game's "missions\" folder, whatever the campaign.
class GameMissionSession : public MissionSessionFunctions {
public:
  RString GetMissionDirectory() const override {
    if (GetMissionSaveName().IsEmpty()) return RString();
    return RString(("missions\\" + std::string(GetMissionSaveName().Data()) + "." + GetWorldName().Data() + "\\").c_str());
  }
};

inline std::string Str(const RString &text) { return text.Data() ? text.Data() : ""; }

class MissionResourcesTest : public ::testing::Test {
protected:
  void SetUp() override {
    _previousFolder = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::CreateFolders(dir / "game"));
    ASSERT_TRUE(Platform::SetCurrentFolder(dir / "game"));
    SetMissionSession(&session);
  }
  void TearDown() override {
    SetCampaign(false, RString(), false);
    SetMission(RString(), RString(), RString(), RString(), RString(), false);
    SetMissionSession(nullptr);
    CurrentCampaignProgress() = CampaignProgress();
    SetSaveDirectory(RString());
    Pars().Clear();
    ClearStringtables();
    (void)Platform::SetCurrentFolder(_previousFolder);
  }
  // A file below the working folder, named with '/'; answers its host path.
  std::string Write(const std::string &name, const std::string &text = "x") { return dir.Write("game/" + name, text); }
  bool Exists(const std::string &name) const { return Platform::PathExists(dir / ("game/" + name)); }
  void UseGlobal(const std::string &text) {
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK) << text;
  }
  // Enters the campaign and the mission with the descriptions given (none
  // for an empty text).
  void Enter(const std::string &campaignDescription = "", const std::string &missionDescription = "") {
    if (!campaignDescription.empty()) Write("Campaigns/C1/description.ext", campaignDescription);
    if (!missionDescription.empty()) Write("missions/m01.Intro/description.ext", missionDescription);
    SetCampaign(false, "Campaigns\\C1\\", false);
    SetMission("Intro", "m01", "missions\\", RString(), RString(), false);
  }

  testsupport::TempDir dir;
  testsupport::TempDir documents;
  banktest::FrameLines lines;
  GameMissionSession session;
  uitest::UserFolderScope user{documents.Path().string(), "alpha"};

private:
  std::string _previousFolder;
};

} // namespace missionrestest

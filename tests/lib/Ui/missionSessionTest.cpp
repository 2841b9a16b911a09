// The mission's and the campaign's configuration roots, and the check that
// a name stays inside the folder it is joined to.
#include <gtest/gtest.h>

#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/support/tempDir.hpp"

namespace {

TEST(MissionSessionConfigs, EmptyUntilLoadedAndEachKeepsItsOwnTree) {
  ParamFile &mission = MissionConfig();
  ParamFile &campaign = CampaignConfig();
  // The three configurations must be separate objects, or loading one would change what the others
  // answer.
  ASSERT_NE(&mission, &campaign);
  ASSERT_NE(&mission, &Pars());
  ASSERT_NE(&campaign, &Pars());
  EXPECT_EQ(mission.GetEntryCount(), 0);
  EXPECT_EQ(campaign.GetEntryCount(), 0);
  EXPECT_TRUE(mission.GetName().IsEmpty());
  EXPECT_TRUE(campaign.GetName().IsEmpty());

  // Two entries at the top level, a value and a class. The count inside Params is not added to
  // GetEntryCount, which is why 2 is expected.
  const char missionText[] = "onLoadName = \"Hello\";\nclass Params { count = 2; };\n";
  // The length leaves out the terminating zero. The last argument becomes the name of the
  // configuration, checked below; an unloaded one has an empty name.
  ASSERT_EQ(mission.ParseText(missionText, std::strlen(missionText), "description.ext"), LSOK);
  const char campaignText[] = "weaponPool = 1;\n";
  ASSERT_EQ(campaign.ParseText(campaignText, std::strlen(campaignText), "description.ext"), LSOK);

  EXPECT_EQ(MissionConfig().GetEntryCount(), 2);
  EXPECT_STREQ(MissionConfig().GetName().Data(), "description.ext");
  EXPECT_STREQ(MissionConfig().FindEntry("onLoadName")->GetValue().Data(), "Hello");
  EXPECT_EQ(CampaignConfig().GetEntryCount(), 1);
  EXPECT_FALSE(CampaignConfig().FindEntry("onLoadName"));
  EXPECT_FALSE(Pars().FindEntry("weaponPool"));

  // Both objects are shared by the whole process. Without the clearing, a test that expects them
  // empty, like the start of this one, would depend on the order of the tests.
  mission.Clear();
  campaign.Clear();
  EXPECT_EQ(MissionConfig().GetEntryCount(), 0);
  EXPECT_EQ(CampaignConfig().GetEntryCount(), 0);
}

// A mission whose folder the test names.
class PictureMission : public MissionSessionFunctions {
public:
  // Only the mission folder is fixed. The campaign is still kept by the base class, so SetCampaign
  // works on this object.
  RString GetMissionDirectory() const override { return RString("missions\\first.land\\"); }
};

TEST(MissionSessionPictures, PicturesAreLookedForInTheMissionCampaignAndGlobalFolders) {
  testsupport::TempDir dir;
  // The folders searched are relative to the current folder, which is moved into the temporary one
  // and put back at the end.
  const std::string previous = Platform::CurrentFolder();
  ASSERT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
  banktest::FrameLines lines;
  PictureMission mission;
  SetMissionSession(&mission);
  mission.SetCampaign(false, RString("campaigns\\long\\"), false);
  // a.paa is in the mission and the campaign, b.paa in the campaign and the global folder, so each
  // expected path shows one level winning over the next.
  dir.Write("missions/first.land/a.paa", "");
  dir.Write("campaigns/long/dtaext/a.paa", "");
  dir.Write("campaigns/long/dtaext/b.paa", "");
  dir.Write("dtaext/b.paa", "");
  dir.Write("dtaext/c.paa", "");
  dir.Write("data/d.paa", "");

  struct Case {
    const char *name, *path;
  };
  // Called without PictureMissing::Report, FindPicture gives back the name of a missing picture:
  // "data\none.paa" returns as it is, as does "\a.paa" with its backslash. Names with "..", a
  // slash at the start or a drive letter give an empty path, also behind a leading backslash.
  const Case cases[] = {
      {"A.paa", "missions\\first.land\\a.paa"}, {"b.paa", "campaigns\\long\\dtaExt\\b.paa"},
      {"@c.paa", "dtaExt\\c.paa"},               {"data\\d", "data\\d.paa"},
      {"\\a.paa", "\\a.paa"},                    {"#(argb,8,8,3)color(1,0,0,1)", "#(argb,8,8,3)color(1,0,0,1)"},
      {"data\\none.paa", "data\\none.paa"},     {"", ""},
      {"..\\a.paa", ""},                         {"data\\..\\..\\a.paa", ""},
      {"/etc/a.paa", ""},                          {"c:a.paa", ""},
      {"\\..\\a.paa", ""},                       {"\\/a.paa", ""},
  };
  for (const Case &c : cases) {
    const RString path = FindPicture(RString(c.name));
    // Data() can be null for an empty path, and EXPECT_STREQ treats null and "" as different, so
    // null is turned into "" first.
    EXPECT_STREQ(path.Data() ? path.Data() : "", c.path) << c.name;
  }
  // A name that would leave the folders is not found, and no folder is tried.
  EXPECT_TRUE(lines.Has("Picture ..\\a.paa not found"));
  EXPECT_TRUE(lines.Has("report: Picture data\\none.paa not found"));

  // The session is a local of this test and must be taken out before it is destroyed.
  SetMissionSession(nullptr);
  ASSERT_TRUE(Platform::SetCurrentFolder(previous));
}

// Two dots together are refused anywhere, even inside a name such as "a..b". A colon and a slash
// or backslash at the start are refused too.
TEST(MissionSessionPaths, OnlyNamesThatStayInsideTheirFolderAreRelative) {
  struct Case {
    const char *path;
    bool relative;
  } cases[] = {{"a\\b.zxs", true}, {"b.zxs", true},  {"\\a", false},    {"/a", false},     {"a\\..\\b", false},
               {"..x", false},     {"a..b", false}, {"c:x", false},    {"a/../b", false}};
  for (const Case &c : cases) EXPECT_EQ(IsRelativePath(c.path), c.relative) << c.path;
}

} // namespace

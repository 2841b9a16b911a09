// The mission's and the campaign's configuration roots.
#include <gtest/gtest.h>

#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/missionSession.hpp"

namespace {

TEST(MissionSessionConfigs, EmptyUntilLoadedAndEachKeepsItsOwnTree) {
  ParamFile &mission = MissionConfig();
  ParamFile &campaign = CampaignConfig();
  ASSERT_NE(&mission, &campaign);
  ASSERT_NE(&mission, &Pars());
  ASSERT_NE(&campaign, &Pars());
  EXPECT_EQ(mission.GetEntryCount(), 0);
  EXPECT_EQ(campaign.GetEntryCount(), 0);
  EXPECT_TRUE(mission.GetName().IsEmpty());
  EXPECT_TRUE(campaign.GetName().IsEmpty());

  const char missionText[] = "onLoadName = \"Hello\";\nclass Params { count = 2; };\n";
  ASSERT_EQ(mission.ParseText(missionText, std::strlen(missionText), "description.ext"), LSOK);
  const char campaignText[] = "weaponPool = 1;\n";
  ASSERT_EQ(campaign.ParseText(campaignText, std::strlen(campaignText), "description.ext"), LSOK);

  EXPECT_EQ(MissionConfig().GetEntryCount(), 2);
  EXPECT_STREQ(MissionConfig().GetName().Data(), "description.ext");
  EXPECT_STREQ(MissionConfig().FindEntry("onLoadName")->GetValue().Data(), "Hello");
  EXPECT_EQ(CampaignConfig().GetEntryCount(), 1);
  EXPECT_FALSE(CampaignConfig().FindEntry("onLoadName"));
  EXPECT_FALSE(Pars().FindEntry("weaponPool"));

  mission.Clear();
  campaign.Clear();
  EXPECT_EQ(MissionConfig().GetEntryCount(), 0);
  EXPECT_EQ(CampaignConfig().GetEntryCount(), 0);
}

} // namespace

// Difficulty records and the option switch, alone and in a network session.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/World/glob.hpp"

namespace gameconfigtest {

// With mode 1, IsEnabled reads the flags in serverDifficulty and not the record chosen by
// difficulty.
struct SessionManager : NetworkManager {
  int32_t GetMode() const override { return 1; }
};
// Keeps the mode of the base class, with which the local record decides.
struct SinglePlayerManager : NetworkManager {};

} // namespace gameconfigtest

TEST(GameConfig, OptionFollowsTheServerInASession) {
  Config config;
  DifficultySettings record;
  record.options[DTAutoSpot] = true;
  config.diffSettings.Add(record);
  // An index into diffSettings: 0 is the record just added.
  config.difficulty = 0;
  EXPECT_TRUE(config.IsEnabled(DTAutoSpot));
  EXPECT_FALSE(config.IsEnabled(DTTracers));
  // An option number out of range answers off and must not read beside the flags.
  for (int32_t outside : {-1, 21, 1000}) EXPECT_FALSE(config.IsEnabled(outside)) << outside;

  gameconfigtest::SessionManager session;
  // SetInstance hands back the manager used before. The session is a local object, so that manager
  // has to be set again before the test returns.
  NetworkManager *before = NetworkManager::SetInstance(&session);
  // The record still has this option on, but the server's flag is off, and in a session only the
  // server's flag counts.
  EXPECT_FALSE(config.IsEnabled(DTAutoSpot));
  config.serverDifficulty[DTTracers] = true;
  EXPECT_TRUE(config.IsEnabled(DTTracers));
  NetworkManager::SetInstance(before);
}

TEST(GameConfig, TheOptionFollowsEveryChangeOfTheManagerInUse) {
  Config config;
  DifficultySettings record;
  record.options[DTUltraAI] = true;
  config.diffSettings.Add(record);
  config.difficulty = 0;
  // Taken before any change, to recognise the manager that comes back when the instance is set to
  // null.
  NetworkManager &withoutClient = NetworkManager::GetInstance();
  gameconfigtest::SessionManager session;
  gameconfigtest::SinglePlayerManager single;
  // Each change of the manager is seen by the next question: the server's
  // flag (off) in a session, the record's (on) otherwise.
  NetworkManager *before = NetworkManager::SetInstance(&session);
  EXPECT_EQ(&NetworkManager::GetInstance(), &session);
  EXPECT_FALSE(config.IsEnabled(DTUltraAI));
  NetworkManager::SetInstance(&single);
  EXPECT_EQ(&NetworkManager::GetInstance(), &single);
  EXPECT_TRUE(config.IsEnabled(DTUltraAI));
  NetworkManager::SetInstance(&session);
  EXPECT_FALSE(config.IsEnabled(DTUltraAI));
  NetworkManager::SetInstance(nullptr);
  EXPECT_EQ(&NetworkManager::GetInstance(), &withoutClient);
  EXPECT_TRUE(config.IsEnabled(DTUltraAI));
  NetworkManager::SetInstance(&session);
  EXPECT_FALSE(config.IsEnabled(DTUltraAI));
  NetworkManager::SetInstance(before);
  // A null result from the first SetInstance means that no manager had been set, and GetInstance
  // then gives the fallback.
  EXPECT_EQ(&NetworkManager::GetInstance(), before ? before : &withoutClient);
  // A current index outside the records answers off, whatever the records
  // hold.
  for (int32_t index : {-1, 1, 7}) {
    // One record exists, so 0 is the only valid index: -1 lies below it, 1 is just past the end
    // and 7 is far beyond.
    config.difficulty = index;
    EXPECT_FALSE(config.IsEnabled(DTUltraAI)) << index;
  }
}

TEST(GameConfig, WithoutRecordsEveryOptionIsOff) {
  // This is the configuration shared by the whole program, so the index changed here is set to 0
  // at the end.
  Config &config = Glob().config;
  config.difficulty = 5;
  EXPECT_FALSE(config.IsEnabled(DTArmor));
  // Without a record to return, the settings still have usable defaults: the armor factor is 1,
  // not 0.
  EXPECT_EQ(config.GetDifficultySettings().myArmorCoef, 1.0f);
  config.difficulty = 0;
}

TEST(GameConfig, RecordValuesComeFromItsClass) {
  const char text[] = "class Veteran { autoAimAngle = 30; myArmorCoef = 0.5; scoreImage = \"score\"; "
                      "showCadetWP = 1; };";
  Pars().Clear();
  // The lookup of "Veteran" below needs the parsed class, so a parse failure ends the test here.
  ASSERT_EQ(Pars().ParseText(text, std::strlen(text)), LSOK);
  DifficultySettings record;
  record.LoadValues(*(Pars() >> "Veteran"));
  // The class gives degrees and the record holds radians: 30 * pi / 180 = 0.5235988.
  EXPECT_EQ(record.autoAimAngle, 0.5235988f);
  EXPECT_EQ(record.myArmorCoef, 0.5f);
  // The class does not name this value, so it stays at its default of 1, as showCadetHints below
  // stays off.
  EXPECT_EQ(record.groupArmorCoef, 1.0f);
  EXPECT_STREQ(record.scoreImage.Data(), "score");
  EXPECT_TRUE(record.showCadetWP);
  EXPECT_FALSE(record.showCadetHints);
  Pars().Clear();
}

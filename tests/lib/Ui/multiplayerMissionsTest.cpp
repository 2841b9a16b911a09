// The host's missions read from "MPMissions\": the folder walk over
// folders, banks and other files, the header, string table and briefing
// name of each mission, and the placements.
#include "lib/Ui/multiplayerMissions.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "El/Common/gameDirs.hpp"
#include "El/PreprocC/preprocC.hpp"
#include "tests/lib/Ui/packedMissionsFixture.hpp"

namespace packedtest {
namespace {

// The record as "placement|gameType|name|world|owner|kind:display|min|max|bandwidth|multiple".
std::string Record(const MPMissionInfo &m) {
  // A kind of 1 marks the text as the name of a string still to be looked up, and 0 marks text
  // shown as it is. Numbers that the header does not give appear as -1.
  return std::to_string(m.placement) + "|" + Str(m.gameType) + "|" + Str(m.name) + "|" + Str(m.world) + "|" +
         Str(m.owner) + "|" + std::to_string(m.displayName.kind) + ":" + Str(m.displayName.text) + "|" +
         std::to_string(m.minPlayers) + "|" + std::to_string(m.maxPlayers) + "|" +
         std::to_string(m.bandwidthPerClient) + "|" + std::to_string(m.playerCountMultipleOf);
}

// The order of the list is kept, so comparing the results checks the order of the missions too.
std::vector<std::string> Records(const AutoArray<MPMissionInfo> &missions) {
  std::vector<std::string> records;
  for (int i = 0; i < missions.Size(); ++i) records.push_back(Record(missions[i]));
  return records;
}

using Records_ = std::vector<std::string>;

// With the program's preprocessor, which reads files of banks as well.
class MPMissionsTest : public PackedMissionTest {
protected:
  void SetUp() override {
    PackedMissionTest::SetUp();
    _previousPreprocessor = GParamPreprocessorFunctions;
    // The hook is a global pointer, set after the base fixture is up and put back before that
    // fixture is taken down, so other tests keep their own.
    GParamPreprocessorFunctions = CPreprocessorHook();
    GlobalStrings("STR_LOAD_WORLD,Loading\nSTR_A,Briefing A\n");
  }
  void TearDown() override {
    GParamPreprocessorFunctions = _previousPreprocessor;
    PackedMissionTest::TearDown();
  }

private:
  PreprocessorFunctions *_previousPreprocessor = nullptr;
};

TEST_F(MPMissionsTest, TheWalkReadsFoldersAndBanksAndSkipsTheRest) {
  // A folder with a header but no mission file: its display name falls back to the folder's name.
  Write("MPMissions/Alpha.Island1/description.ext",
        "class Header { gameType = \"CTF\"; minPlayers = 2; maxPlayers = 8; };");
  // The leading @ marks a string name. STR_A is in the global table, so the record holds kind 1
  // and the name without the @.
  Bank("MPMissions/a.b", {{"mission.zxm", Binary("class Mission { class Intel { briefingName = \"@STR_A\"; }; };")}});
  // The extension in capitals must still be taken for a bank.
  std::filesystem::rename(dir / "game/MPMissions/a.b.pbo", dir / "game/MPMissions/a.b.PBO");
  // The name is split at its last dot, giving the mission Alpha.Beta on the world Island1.
  Write("MPMissions/Alpha.Beta.Island1/mission.zxm", "class Mission {};");
  Write("MPMissions/readme.txt", "not a mission");
  // The header is valid, so the missing dot, and with it the missing world, is the only reason to
  // skip this folder.
  Write("MPMissions/NoDot/description.ext", "class Header { gameType = \"DM\"; };");
  // A dot in first place is enough: the mission name is empty and the world is Island1.
  Bank("MPMissions/.Island1", {{"description.ext", "class Header { maxPlayers = 4; };"}});

  AutoArray<MPMissionInfo> missions;
  // A leftover record shows that loading replaces the list and does not append to it.
  missions.Add(MPMissionInfo());
  LoadMPMissions(missions);
  // The banks, placement 0, come ahead of the folders, placement 1.
  EXPECT_EQ(Records(missions), (Records_{
                                   "0|Unknown||Island1||0:.Island1|-1|4|-1|-1",
                                   "0|Unknown|a|b||1:STR_A|-1|-1|-1|-1",
                                   "1|Unknown|Alpha.Beta|Island1||0:Alpha.Beta.Island1|-1|-1|-1|-1",
                                   "1|CTF|Alpha|Island1||0:Alpha.Island1|2|8|-1|-1",
                               }))
      << "the old record is gone; readme.txt and NoDot are skipped";
}

TEST_F(MPMissionsTest, ATextBriefingNameCountsOnlyInTheFirst4096Bytes) {
  struct Case {
    size_t at;
    const char *shown;
  };
  // At 100 the entry lies wholly within the limit. At 5000 it starts beyond it, so the folder's
  // name is shown in its place.
  for (const Case c : {Case{0, "0:My Mission"}, Case{100, "0:My Mission"}, Case{5000, "0:m.World"}}) {
    SCOPED_TRACE(c.at);
    Write("MPMissions/m.World/mission.zxm", std::string(c.at, ' ') + "briefingName = \"My Mission\";");
    // A new list for each pass, because reading a folder appends its record.
    AutoArray<MPMissionInfo> missions;
    ReadMissionFromFolder("m.World", "MPMissions\\m.World", MPMissionFolder, missions, RString());
    ASSERT_EQ(missions.Size(), 1);
    EXPECT_EQ(std::to_string(missions[0].displayName.kind) + ":" + Str(missions[0].displayName.text), c.shown);
  }
}

TEST_F(MPMissionsTest, TheMissionsStringTableAndHeaderAreRead) {
  // STR_M exists only in the mission's own table, not in the global one set up by the fixture. The
  // name can be localized here, yet the record keeps "@STR_M" as plain text of kind 0 and a
  // warning is logged.
  Write("MPMissions/m.World/stringtable.csv", "LANGUAGE,English\nSTR_M,Own Name\n");
  Write("MPMissions/m.World/description.ext",
        "class Header { gameType = \"Coop\"; playerCountMultipleOf = 2; bandwidthPerClient = 64; };");
  Write("MPMissions/m.World/mission.zxm", "briefingName = \"@STR_M\";");
  AutoArray<MPMissionInfo> missions;
  ReadMissionFromFolder("m.World", "MPMissions\\m.World", MPMissionFolder, missions, RString("owner"));
  ASSERT_EQ(missions.Size(), 1);
  EXPECT_STREQ(LocalizeStringByName("STR_M").Data(), "Own Name") << "the table \"Mission\"";
  EXPECT_EQ(Record(missions[0]), "1|Coop|m|World|owner|0:@STR_M|-1|-1|64|2");
  EXPECT_TRUE(lines.Has("string STR_M cannot be localized client-side - move to global stringtable"));
}

TEST_F(MPMissionsTest, PlacementsReadTheirOwnPlaces) {
  const std::string encoded = Str(EncodeFileName("Mine: one"));
  // If encoding left the name alone, the test could not show that the display name is decoded.
  ASSERT_NE(encoded, "Mine: one");
  (void)user.Write("MPMissions/" + encoded + ".Island1/description.ext", "class Header { minPlayers = 3; };");
  Bank("x/m.Island", {{"description.ext", "class Header { gameType = \"DM\"; };"}});
  Write("m.txt", "no bank");

  AutoArray<MPMissionInfo> missions;
  // An editor mission is read from the user's files. Its name stays encoded in the record, and
  // only the display name is turned back into "Mine: one.Island1".
  AddMPMission(MPEditorMission, RString((encoded + ".Island1").c_str()), missions);
  // For a direct bank the name keeps the path and the world, losing only the extension, while the
  // display name drops the path as well.
  AddMPMission(MPDirectBank, "x\\m.Island.pbo", missions);
  AddMPMission(MPDirectBank, "m.txt", missions);
  // The path is that of a good bank, so only the placement 9 can be the cause of the missing
  // record and of the logged line.
  AddMPMission(9, "x\\m.Island.pbo", missions);
  EXPECT_EQ(Records(missions), (Records_{
                                   "2|Unknown|" + encoded + "|Island1||0:Mine: one.Island1|3|-1|-1|-1",
                                   "6|DM|x\\m.Island|Island||0:m.Island|-1|-1|-1|-1",
                               }));
  EXPECT_TRUE(lines.Has("Unknown placement"));
}

TEST_F(MPMissionsTest, ABankThatDoesNotOpenStillGivesItsRecord) {
  AutoArray<MPMissionInfo> missions;
  // No such bank was written, so the name and world come from the path alone and all else keeps
  // its default. The second path has no dot to split at and adds nothing.
  ReadMissionFromBank("MPMissions\\gone.World", MPPackedMission, missions);
  ReadMissionFromBank("MPMissions\\nodot", MPPackedMission, missions);
  EXPECT_EQ(Records(missions), Records_{"0|Unknown|gone|World||0:gone.World|-1|-1|-1|-1"});
}

} // namespace
} // namespace packedtest

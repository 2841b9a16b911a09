// Statuses and identities of campaign units in "objects.sav": a user folder
// of the test's own, the campaign "camp1" with its base folder
// "Campaigns\camp1\", a mission record in the campaign history, soldier S
// ("Miller", rank 2, experience 300, skill 0.6, damage 0.25) and car V.
// A status carries what the entity's transfer writes in such an archive
// (its damage, not its place).
// Deleting, saving and loading entries, the folders they use, text files
// written back in binary form, and the file left as it was by a failed
// transfer or write.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Platform/files.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Commands/campaignStatusCommands.hpp"
#include "lib/Ui/campaignHistory.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Ui/userFolderFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace campaignstatustest {

// An entity whose state transfer writes a member and then fails.
class FailingEntity : public Entity {
public:
  using Entity::Entity;
  // Reports failure after a member has gone into the archive, so the command is left holding a
  // half-filled class. A save that ignored the result would replace the stored entry with this
  // fragment.
  LSError Serialize(ParamArchive &ar) override {
    int32_t written = 1;
    (void)ar.Serialize("partial", written, 1);
    return LSStructure;
  }
};

// Takes the place of the write-open operation and fails as open does when access is denied: -1
// with errno set. Replacing the call works under any account, while folder permissions would not
// hold back a root user.
int RefusedOpen(const char *, int, unsigned) {
  errno = EACCES;
  return -1;
}

// Gives each test a soldier with known identity values, a second soldier without them, a car and
// an entity whose transfer fails, all reachable from script text by name. The campaign state it
// fills is global, so SetUp and Release have to match each other.
class CampaignStatusTest : public commandtest::ScriptGroupTest<> {
protected:
  void SetUp() override {
    InstallWorld(FlatLand(4, 64, 10.0f));
    plainType = new EntityAITypePlain(ParamEntryPtr());
    StartScripts();
    MakeGroup();
    S = Soldier("S", mainSubgroup, Vector3P(100, 10, 200));
    Person *soldier = PersonOf(S);
    // These values are set on S alone. When a load puts them on S2, they can have come from the
    // file and from nowhere else.
    soldier->GetInfo().name = "Miller";
    soldier->GetInfo().rank = RankSergeant;
    soldier->GetInfo().experience = 300;
    S->SetAbility(0.6f);
    soldier->SetDamage(0.25f);
    S2 = Soldier("S2", mainSubgroup, Vector3P(10, 10, 20));
    V = new Entity(nullptr, plainType, CreateObjectId{});
    Name("V", V);
    F = new FailingEntity(nullptr, plainType, CreateObjectId{});
    Name("F", F);
    SetNames();

    // The campaign's name and its base folder differ on purpose. Saving goes by the name to
    // "Saved/camp1", loading by the base folder to "Saved/Campaigns/camp1", so a saved entry is
    // not found by a load until a test copies the file across.
    SetCampaign(false, "Campaigns\\camp1\\", false);
    CurrentCampaignProgress().campaign = "camp1";
    // Saving a soldier's status adds his name to the dead of a mission record, and Dead() reads
    // battle 0, mission 0 without a check. Both records must therefore exist before a test runs.
    BattleHistory battle;
    MissionHistory mission;
    mission.missionName = "m1";
    battle.missions.Add(mission);
    CurrentCampaignHistory().battles.Add(battle);
  }
  // Progress, history and player info are globals that outlive the fixture, and one test leaves S2
  // in the player info. They are emptied here so that the next test does not start with this one's
  // campaign.
  void Release() override {
    GStats._campaign._playerInfo = AIUnitHeader();
    CurrentCampaignHistory().battles.Clear();
    CurrentCampaignProgress().campaign = RString();
    SetCampaign(false, RString(), false);
    V = nullptr;
    F = nullptr;
  }

  // Host paths of the save and the load folder's file.
  std::string SaveFile() const { return user / "Saved/camp1/objects.sav"; }
  std::string LoadFile() const { return user / "Saved/Campaigns/camp1/objects.sav"; }
  const AutoArray<RString> &Dead() const { return CurrentCampaignHistory().battles[0].missions[0].dead; }
  // The file read in binary form; false when it is not binary.
  static bool ReadBinary(const std::string &path, ParamFile &file) { return ParamFileParseBin(file, path.c_str()); }
  static std::string Text(const ParamEntryPtr &entry) {
    return entry ? std::string(entry->GetValue().Data() ? entry->GetValue().Data() : "") : "<none>";
  }
  // Creates the target's folders first, as copy_file does not. A failure there shows up as the
  // copy's own error, since both calls share the variable. The assertion ends this function but
  // not the calling test.
  static void Copy(const std::string &from, const std::string &to) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(to).parent_path(), error);
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << error.message();
  }

  testsupport::TempDir documents;
  // Must stay below the temporary folder's member: members are built in order of declaration, and
  // this one needs the path. They are destroyed in reverse, so the user folder setting ends while
  // the folder still exists.
  uitest::UserFolderScope user{documents.Path().string()};
  AIUnit *S = nullptr;
  AIUnit *S2 = nullptr;
  Ref<Entity> V, F;
};

// With a campaign, deleting from a file that does not exist counts as success, because the entry
// is gone either way. An empty name or a missing campaign is refused.
TEST_F(CampaignStatusTest, DeletingWithoutAFileOrOutsideACampaign) {
  EXPECT_TRUE(Bool("deleteStatus \"a\""));
  EXPECT_FALSE(Platform::PathExists(SaveFile())) << "no file is created";
  EXPECT_FALSE(Bool("deleteStatus \"\""));
  CurrentCampaignProgress().campaign = RString();
  // The count of logged lines is taken before the calls, so a line written by either refusal would
  // change it.
  const int before = int(terrain.frameLines.lines.size());
  EXPECT_FALSE(Bool("deleteStatus \"a\""));
  EXPECT_FALSE(Bool("deleteIdentity \"a\""));
  EXPECT_EQ(int(terrain.frameLines.lines.size()), before) << "the campaign assertion is not reached";
}

TEST_F(CampaignStatusTest, DeletingRemovesOneEntryAndWritesBinary) {
  struct Case {
    const char *command, *className;
  };
  for (const Case &c : {Case{"deleteStatus", "Objects"}, Case{"deleteIdentity", "Identities"}}) {
    SCOPED_TRACE(c.command);
    const std::string text = std::string("class ") + c.className + " { class a { x = 1; }; class b { x = 2; }; };\r\n";
    // The input is plain text and the result is read with the binary parser, so a pass also shows
    // that the deletion rewrote the file.
    user.Write("Saved/camp1/objects.sav", text);
    // The class is stored as "a" and deleted as "A": the lookup ignores case. Class b has to
    // survive, which shows that one entry goes and not the whole section.
    EXPECT_TRUE(Bool(std::string(c.command) + " \"A\""));
    ParamFile file;
    ASSERT_TRUE(ReadBinary(SaveFile(), file));
    ParamEntryPtr cls = file.FindEntry(c.className);
    ASSERT_TRUE(cls);
    EXPECT_FALSE(cls->FindEntry("a"));
    EXPECT_TRUE(cls->FindEntry("b"));
  }
}

TEST_F(CampaignStatusTest, SavingAStatusWritesStateAndIdentity) {
  EXPECT_TRUE(Bool("S saveStatus \"s1\""));
  ParamFile file;
  ASSERT_TRUE(ReadBinary(SaveFile(), file));
  ASSERT_TRUE(file.FindEntry("version"));
  EXPECT_EQ(file.FindEntry("version")->GetInt(), 65537);
  ParamEntryPtr status = file >> "Objects" >> "s1";
  ASSERT_TRUE(status && status->IsClass());
  EXPECT_EQ(Text(status >> "Info" >> "name"), "Miller");
  EXPECT_EQ(Text(status >> "Info" >> "rank"), "SERGEANT");
  EXPECT_FLOAT_EQ((status >> "Info" >> "experience")->GetFloat(), 300);
  EXPECT_FLOAT_EQ((status >> "skill")->GetFloat(), 0.6f);
  EXPECT_FALSE(status->FindEntry("Brain")) << "no brain in a status";
  // Saving a status has a second effect outside the file: the soldier's name joins the dead of the
  // current mission.
  ASSERT_EQ(Dead().Size(), 1);
  EXPECT_STREQ(Dead()[0].Data(), "Miller");
}

// The steps build on each other. The first call adds "Miller" to the dead although it is refused,
// and the later checks rely on the count staying at 1.
TEST_F(CampaignStatusTest, SavingRefusals) {
  EXPECT_FALSE(Bool("S saveStatus \"\""));
  ASSERT_EQ(Dead().Size(), 1) << "the name joins the dead before the status name is looked at";
  EXPECT_FALSE(Bool("objNull saveStatus \"x\""));
  EXPECT_TRUE(Bool("V saveStatus \"v1\""));
  EXPECT_EQ(Dead().Size(), 1) << "a car has no name to add";
  EXPECT_FALSE(Bool("V saveIdentity \"x\""));
  EXPECT_FALSE(Bool("V loadIdentity \"x\""));

  // The car's save above has created the file, so this comparison is made against real content and
  // would show a write by a refused command.
  const std::string before = testsupport::TempDir::Read(SaveFile());
  CurrentCampaignProgress().campaign = RString();
  const size_t lines = terrain.frameLines.lines.size();
  EXPECT_FALSE(Bool("S saveStatus \"s2\""));
  EXPECT_FALSE(Bool("S saveIdentity \"s2\""));
  EXPECT_EQ(terrain.frameLines.lines.size(), lines) << "the campaign assertion is not reached";
  EXPECT_EQ(Dead().Size(), 1);
  EXPECT_EQ(testsupport::TempDir::Read(SaveFile()), before);

  // Appended to "Saved/", the first two names lead to "x" in the user folder: "a\..\..\x" enters
  // one folder and leaves two. "\x" would end up as "Saved/x". Those are the two places looked at
  // after the loop.
  for (const char *campaign : {"..\\x", "a\\..\\..\\x", "c:x", "\\x"}) {
    SCOPED_TRACE(campaign);
    CurrentCampaignProgress().campaign = campaign;
    EXPECT_FALSE(Bool("V saveStatus \"v1\""));
    EXPECT_FALSE(Bool("deleteStatus \"v1\""));
  }
  EXPECT_FALSE(Platform::PathExists(user / "x"));
  EXPECT_FALSE(Platform::PathExists(user / "Saved/x"));
}

TEST_F(CampaignStatusTest, ANameIsOneClassWhateverItsCase) {
  EXPECT_TRUE(Bool("S saveStatus \"s1\""));
  // The changed experience tells the two saves apart: one entry holding 450 means that "S1"
  // replaced "s1", while 300 would mean the first one was kept.
  PersonOf(S)->GetInfo().experience = 450;
  EXPECT_TRUE(Bool("S saveStatus \"S1\""));
  ParamFile file;
  ASSERT_TRUE(ReadBinary(SaveFile(), file));
  ParamEntryPtr objects = file >> "Objects";
  ASSERT_TRUE(objects);
  ASSERT_EQ(objects->GetEntryCount(), 1);
  EXPECT_FLOAT_EQ((objects >> "s1" >> "Info" >> "experience")->GetFloat(), 450);
}

TEST_F(CampaignStatusTest, LoadingAStatusRestoresStateAndIdentity) {
  ASSERT_TRUE(Bool("S saveStatus \"s1\""));
  ASSERT_TRUE(Bool("S saveIdentity \"i1\""));
  // Nothing in the load folder yet.
  EXPECT_FALSE(Bool("S2 loadStatus \"s1\""));
  Copy(SaveFile(), LoadFile());
  // Makes S2 the player's unit. Loading onto that unit also has to bring the player info up to
  // date, which the experience and rank checks on the global header cover.
  GStats._campaign._playerInfo.unit = S2;
  // Loading needs no campaign.
  CurrentCampaignProgress().campaign = RString();
  EXPECT_TRUE(Bool("S2 loadStatus \"s1\""));
  Person *loaded = PersonOf(S2);
  EXPECT_NEAR(loaded->GetTotalDamage(), 0.25f, 1e-6f);
  EXPECT_STREQ(loaded->GetInfo().name.Data(), "Miller");
  EXPECT_EQ(loaded->GetInfo().rank, RankSergeant);
  EXPECT_FLOAT_EQ(loaded->GetInfo().experience, 300);
  EXPECT_FLOAT_EQ(S2->GetAbility(), 0.6f);
  EXPECT_FLOAT_EQ(GStats._campaign._playerInfo.experience, 300);
  EXPECT_EQ(GStats._campaign._playerInfo.rank, RankSergeant);

  // The refusals are an unknown name, an empty one, a status name asked for as an identity, and a
  // null object. Because "i1" was saved too, the identities section exists and "s1" is refused for
  // not being in it.
  for (const char *text : {"S2 loadStatus \"none\"", "S2 loadStatus \"\"", "S2 loadIdentity \"s1\"",
                           "objNull loadStatus \"s1\""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Bool(text));
  }
}

TEST_F(CampaignStatusTest, LoadingAnIdentityTakesTheIdentityOnly) {
  ASSERT_TRUE(Bool("S saveIdentity \"i1\""));
  ParamFile file;
  ASSERT_TRUE(ReadBinary(SaveFile(), file));
  ParamEntryPtr identity = file >> "Identities" >> "i1";
  ASSERT_TRUE(identity && identity->IsClass());
  EXPECT_EQ(identity->GetEntryCount(), 2) << "\"Info\" and \"skill\"";
  Copy(SaveFile(), LoadFile());
  Person *fresh = PersonOf(S2);
  // S stands about 200 metres from S2 and has damage 0.25. An identity that carried place or
  // damage would therefore move or hurt S2 visibly.
  const Vector3P position = fresh->Position();
  EXPECT_TRUE(Bool("S2 loadIdentity \"i1\""));
  EXPECT_STREQ(fresh->GetInfo().name.Data(), "Miller");
  EXPECT_EQ(fresh->GetInfo().rank, RankSergeant);
  EXPECT_FLOAT_EQ(S2->GetAbility(), 0.6f);
  EXPECT_NEAR(fresh->GetTotalDamage(), 0, 1e-6f);
  EXPECT_LT(fresh->Position().Distance(position), 1e-3f);
}

TEST_F(CampaignStatusTest, AHandWrittenTextFileIsReadAndWrittenBackBinary) {
  // Both folders name one: the base folder is the campaign's name.
  SetCampaign(false, "camp1\\", false);
  user.Write("Saved/camp1/objects.sav",
             "version = 65537;\r\nclass Identities {\r\n class hand {\r\n  skill = 0.25;\r\n"
             "  class Info { name = \"Novak\"; rank = \"CAPTAIN\"; experience = 120; };\r\n };\r\n};\r\n"
             "class Objects { class other { x = 1; }; };\r\n");
  ParamFile text;
  // Proves that the file starts out as text, without which the binary check at the end would say
  // nothing about a conversion.
  ASSERT_FALSE(ReadBinary(SaveFile(), text));
  EXPECT_TRUE(Bool("S2 loadIdentity \"hand\""));
  EXPECT_STREQ(PersonOf(S2)->GetInfo().name.Data(), "Novak");
  EXPECT_EQ(PersonOf(S2)->GetInfo().rank, RankCaptain);
  EXPECT_FLOAT_EQ(PersonOf(S2)->GetInfo().experience, 120);
  EXPECT_FLOAT_EQ(S2->GetAbility(), 0.25f);
  // Deleting from one section writes the whole file again, so the hand-written identity in the
  // other section must come through the change of format.
  EXPECT_TRUE(Bool("deleteStatus \"other\""));
  ParamFile binary;
  ASSERT_TRUE(ReadBinary(SaveFile(), binary));
  EXPECT_TRUE(binary >> "Identities" >> "hand");
}

TEST_F(CampaignStatusTest, ARankOutsideTheTableLoadsAsPrivate) {
  SetCampaign(false, "camp1\\", false);
  user.Write("Saved/camp1/objects.sav",
             "version = 65537;\r\nclass Identities { class odd { class Info { name = \"Odd\"; rank = \"ADMIRAL\"; }; }; "
             "class none { class Info { rank = \"UNDEFINED\"; }; }; };\r\n");
  for (const char *name : {"odd", "none"}) {
    SCOPED_TRACE(name);
    // The rank is set to major before each load, so private must come from the load and cannot be
    // a leftover. The classes also lack some members, and loading still succeeds.
    PersonOf(S2)->GetInfo().rank = RankMajor;
    EXPECT_TRUE(Bool(std::string("S2 loadIdentity \"") + name + "\""));
    EXPECT_EQ(PersonOf(S2)->GetInfo().rank, RankPrivate);
  }
}

TEST_F(CampaignStatusTest, AFailedTransferLeavesTheFileAsItWas) {
  ASSERT_TRUE(Bool("S saveStatus \"s1\""));
  const std::string before = testsupport::TempDir::Read(SaveFile());
  // Guards the comparison below, which would also hold if both reads gave an empty text.
  ASSERT_FALSE(before.empty());
  // The failing entity is saved under the name S already uses. If the old class were dropped on
  // disk before the transfer succeeded, the bytes would differ.
  EXPECT_FALSE(Bool("F saveStatus \"s1\""));
  EXPECT_EQ(testsupport::TempDir::Read(SaveFile()), before) << "the old s1 is kept";
}

TEST_F(CampaignStatusTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  ASSERT_TRUE(Bool("S saveStatus \"s1\""));
  const std::string before = testsupport::TempDir::Read(SaveFile());
  // The whole table is kept and a copy gets the one refusing entry, so reading still works. The
  // results go into variables and the table is put back before anything is checked, because the
  // checks use files themselves.
  const Platform::FileOperations previous = Platform::CurrentFileOperations();
  Platform::FileOperations refusing = previous;
  refusing.openWrite = &RefusedOpen;
  Platform::SetFileOperations(refusing);
  const bool saved = Bool("V saveStatus \"v1\"");
  const bool deleted = Bool("deleteStatus \"s1\"");
  Platform::SetFileOperations(previous);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(testsupport::TempDir::Read(SaveFile()), before);
  std::vector<Platform::FolderEntry> entries;
  ASSERT_TRUE(Platform::ListFolderNames(user / "Saved/camp1", "*", entries));
  // The one entry left is "objects.sav" itself, whose content was compared just above.
  ASSERT_EQ(entries.size(), 1u) << "no temporary file stays behind";
}

} // namespace campaignstatustest

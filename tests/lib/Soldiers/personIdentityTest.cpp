// The person's identity: the AI record or the controlling player's identity
// applied to face, glasses and voice, the squad's title and picture (with
// names from another machine that must stay inside the squads folder), the
// voice chosen for a speaker type by the identity types a person accepts,
// and the face and glasses alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"

namespace identitytest {

// Each list exists to show one rule of the voice choice. Unknown names V0, which has no class in
// CfgVoice; VBare has a class but no identityTypes; VEmpty has the array but nothing in it; V2 and
// V2b hold the same two types in opposite order.
const char *const VoiceClasses = R"(
class CfgVoiceTypes {
  class Male { voices[] = {"V1", "V2"}; };
  class Reordered { voices[] = {"V1", "V2b"}; };
  class Sparse { voices[] = {"VEmpty", "VA"}; };
  class Unfit { voices[] = {"V1"}; };
  class Unknown { voices[] = {"V0", "V1"}; };
  class Bare { voices[] = {"VBare", "V2"}; };
};
class CfgVoice {
  class V1 { identityTypes[] = {"Head_X"}; };
  class V2 { identityTypes[] = {"Head_Y", "Head_Z"}; };
  class V2b { identityTypes[] = {"Head_Z", "Head_Y"}; };
  class VEmpty { identityTypes[] = {}; };
  class VA { identityTypes[] = {"a"}; };
  class VBare { scope = 1; };
};
)";

// Sets environment variables for the test's life and restores them.
class Environment {
public:
  // The old value is recorded at the first Set of a name alone, so a second Set can't replace it
  // with the test's own value.
  void Set(const std::string &name, const std::string &value) {
    if (!_saved.count(name)) {
      const char *old = std::getenv(name.c_str());
      _saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  // A name saved as nullopt was unset before the test and is unset again; setting it to an empty
  // text would not be the same to getenv.
  ~Environment() {
    for (const auto &[name, value] : _saved)
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
  }

private:
  std::map<std::string, std::optional<std::string>> _saved;
};

// A person that writes what its face and glasses were given into a journal.
class JournalPerson : public Person {
public:
  // The journal is held by reference, so the vector must outlive the person. The fixture owns it,
  // and the tests keep their persons in local Refs.
  JournalPerson(EntityAIType *type, std::vector<std::string> &journal) : Person(type, true), _journal(journal) {}
  // The base method is not called, so no face texture is looked up. Face and player name are
  // joined by a bar, as in "face Face02|Miller".
  void SetFace(const RString &face, const RString &player) override {
    _journal.push_back(std::string("face ") + face.Data() + "|" + player.Data());
  }
  void SetGlasses(const RString &glasses) override { _journal.push_back(std::string("glasses ") + glasses.Data()); }

private:
  std::vector<std::string> &_journal;
};

// A brain that writes the voices it was given into the same journal.
class JournalUnit : public AIUnit {
public:
  JournalUnit(Person *person, std::vector<std::string> &journal) : AIUnit(person), _journal(journal) {}
  // The brain records the voice and then passes it on, so the unit's own speaker name and pitch
  // stay in step with the journal.
  void SetSpeaker(const RString &speaker, float pitch) override {
    char text[64];
    // Two fixed decimals turn the pitch into text that can be compared exactly: 0.9f becomes
    // "0.90" and 1.05f becomes "1.05".
    std::snprintf(text, sizeof text, "%.2f", pitch);
    _journal.push_back(std::string("speaker ") + speaker.Data() + "|" + text);
    AIUnit::SetSpeaker(speaker, pitch);
  }

private:
  std::vector<std::string> &_journal;
};

// The session's identities, filled by the tests.
class IdentityNetwork : public NetworkManager {
public:
  // Installs itself as the network instance while the fixture is built, before SetUp runs, and
  // keeps the manager it displaced for the destructor to put back.
  IdentityNetwork() : _previous(SetInstance(this)) {}
  ~IdentityNetwork() override { SetInstance(_previous); }
  // Null tells the caller that the player is not known. A found pointer leads into the map and
  // holds until that entry is erased, since a std::map doesn't move its nodes.
  const PlayerIdentity *FindIdentity(int32_t player) const override {
    const auto found = identities.find(player);
    return found == identities.end() ? nullptr : &found->second;
  }
  std::map<int32_t, PlayerIdentity> identities;

private:
  NetworkManager *_previous;
};

// A plain person type.
class PlainType : public EntityAIType {
public:
  // The type is built from a null config entry, so it needs no class in the test configuration. It
  // brings no identity types of its own, which the voice tests for a plain person rely on.
  PlainType() : EntityAIType(ParamEntryPtr()) { _scope = 1; }
  bool IsAbstract() const override { return false; }
};

Ref<SquadIdentity> Squad(const char *nick, const char *picture, const char *title) {
  Ref<SquadIdentity> squad = new SquadIdentity;
  squad->nick = nick;
  squad->picture = picture;
  squad->title = title;
  return squad;
}

// Both a missing texture and a name without data become an empty text, because a std::string must
// not be built from a null pointer.
std::string Name(const Texture *texture) {
  return texture && texture->GetName().Data() ? texture->GetName().Data() : "";
}

class PersonIdentityTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    mancolltest::WriteCollisionFiles(scope.dir);
    // Besides the real logo, files stand where refused names would lead: nick ".." reaches "yorv
    // 2/logo.paa", picture "..\p.paa" reaches "squads/p.paa", and "x/y.paa" lies below the squad's
    // folder. An old texture that survives in those cases therefore shows a refusal and not a
    // missing file.
    for (const char *file : {"data/plain.paa", "local/yorv 2/squads/alpha/logo.paa", "local/yorv 2/logo.paa",
                             "local/yorv 2/squads/p.paa", "local/yorv 2/squads/alpha/x/y.paa"})
      scope.WriteTexture(file);
    // Both variables point into the test's directory, so the squads folder is looked for under
    // "local" there and not in the home of whoever runs the tests.
    env.Set("HOME", scope.dir.Path().string());
    env.Set("XDG_DATA_HOME", scope.dir / "local");
    previousWorld = GWorld;
    GWorld = &world;
    // An empty list of identity types is the starting point; tests that need others call Configure
    // again.
    Configure("{}");
    // Player 7 has no squad until a test assigns one. His speaker "Male" is a class of
    // CfgVoiceTypes and is resolved to a voice, here V1.
    PlayerIdentity &identity = network.identities[7];
    identity.player = 7;
    identity.name = "Alpha Two";
    identity.face = "Face01";
    identity.glasses = "Sun";
    identity.speaker = "Male";
    identity.pitch = 0.9f;
  }
  void TearDown() override {
    // The types are released before the banks and the configuration are cleared, and GWorld is put
    // back last, so the whole clean-up still runs with the test's world in place.
    types.clear();
    plainType = nullptr;
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    GAnimationRTBank().Clear();
    ClearTypesAndConfig();
    GWorld = previousWorld;
  }
  // The configuration with a man type of the identity types (an array
  // value such as {"Head_Z"}).
  void Configure(const std::string &identityTypes) {
    std::string keys = mantypetest::ManTypeKeys;
    // The text to be replaced must occur in ManTypeKeys exactly as written here. If it doesn't,
    // find gives npos and string::replace throws std::out_of_range, so a change of the keys shows
    // up at once.
    auto replace = [&keys](const std::string &from, const std::string &to) {
      keys.replace(keys.find(from), from.size(), to);
    };
    replace("moves = \"ManMoves\";", "moves = \"CollMoves\";");
    replace("faceType = \"\";", "faceType = \"Plain\";");
    replace("identityTypes[] = {};", "identityTypes[] = " + identityTypes + ";");
    // Emptying the list before the new configuration is loaded leaves exactly one man type
    // afterwards, the one NewMan takes with back().
    types.clear();
    // Plain is the face type the man was pointed at above. Its textures are named without an
    // extension; the file written in SetUp is data/plain.paa.
    Use(std::string(mancolltest::MovesClasses()) + VoiceClasses +
        "class CfgFaces { class Plain { class Default { texture = \"\\data\\plain\"; }; "
        "class Custom { texture = \"\\data\\plain\"; }; }; };"
        "class CfgGlasses { class None { texture = \"\"; }; };"
        "class RadioChannels { class DirectSpeakingChannel { level = 1; }; };"
        "class CfgVehicles { class Man { AI_TYPE_KEYS; " +
        keys + " }; };");
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
    Ref<ManType> type = new ManType(cls);
    type->Load(cls, "");
    type->SetShape(mancolltest::ManModel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints()));
    types.push_back(type);
  }
  Ref<Man> NewMan() { return new Man(types.back(), true); }
  // A journal person of network id 1:5 with an AI record and, when asked,
  // a journal brain.
  Ref<JournalPerson> NewPerson(bool withBrain = true) {
    // The record differs from player 7 in name, face, glasses, speaker and pitch, so a journal
    // line tells which of the two identities was applied.
    Ref<JournalPerson> person = new JournalPerson(plainType, journal);
    person->SetNetworkId(NetworkId{1, 5});
    AIUnitInfo &info = person->GetInfo();
    info.name = "Miller";
    info.face = "Face02";
    info.glasses = "None";
    info.speaker = "Male01";
    info.pitch = 1.05f;
    if (withBrain) person->SetBrain(new JournalUnit(person, journal));
    return person;
  }
  // The squad picture and texture a person held before.
  void GiveOldSquad(Person &person) {
    person.GetInfo().squadPicture = "\\squads\\old\\old.paa";
    person.GetInfo().squadTexture = GlobLoadTexture("data\\plain.paa");
    person.GetInfo().squadTitle = "Old Title";
    // A failed ASSERT returns from this helper alone, not from the test that called it; the macro
    // also demands that the method returns void.
    ASSERT_TRUE(person.GetInfo().squadTexture);
  }

  // Members are destroyed in reverse order, so the network, the world and the types go while the
  // environment, the model cache and the engine scope still stand. Keep these three at the top.
  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  Environment env;
  std::vector<Ref<ManType>> types;
  Ref<PlainType> plainType = new PlainType;
  World world;
  World *previousWorld = nullptr;
  IdentityNetwork network;
  std::vector<std::string> journal;
};


TEST_F(PersonIdentityTest, AIIdentityDropsTheSquadPictureAndAppliesTheRecord) {
  // Without a brain there is nobody to take a voice, so the journal ends after the glasses; face
  // and glasses must not depend on the brain.
  for (bool withBrain : {true, false}) {
    SCOPED_TRACE(withBrain);
    journal.clear();
    Ref<JournalPerson> person = NewPerson(withBrain);
    GiveOldSquad(*person);
    // The catcher starts after the old squad's texture is loaded, so the single expected line is
    // what ApplyIdentity itself logs.
    banktest::FrameLines frame;
    person->ApplyIdentity();
    EXPECT_STREQ(person->GetInfo().squadPicture.Data(), "");
    EXPECT_FALSE(person->GetInfo().squadTexture);
    std::vector<std::string> expected = {"face Face02|Miller", "glasses None"};
    if (withBrain) expected.push_back("speaker Male01|1.05");
    // The whole vector is compared, which also fixes the order: face, glasses, then speaker.
    // "Male01" from the record reaches the brain unchanged and is not looked up in CfgVoiceTypes.
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(frame.lines, std::vector<std::string>{"log: *** AI identity Miller applied on person 1:5"});
  }
}

TEST_F(PersonIdentityTest, TheClanSignIsTheSquadPicture) {
  Ref<JournalPerson> person = NewPerson(false);
  // With no squad texture set the clan sign is null, not some default picture.
  EXPECT_EQ(person->GetClanTexture(), nullptr);
  GiveOldSquad(*person);
  EXPECT_EQ(person->GetClanTexture(), person->GetInfo().squadTexture.GetRef());
  EXPECT_NE(person->GetClanTexture(), nullptr);
}

TEST_F(PersonIdentityTest, UnknownPlayerIsReportedAndChangesNothing) {
  Ref<JournalPerson> person = NewPerson();
  GiveOldSquad(*person);
  const Texture *old = person->GetInfo().squadTexture;
  // Player 3 has no identity either. The change to him happens before the log is caught and the
  // journal cleared, so what is left to see comes from the change to 7.
  person->SetRemotePlayer(3);
  journal.clear();
  // SetUp fills in player 7 for the whole fixture; he has to go here for the lookup to fail.
  network.identities.erase(7);
  banktest::FrameLines frame;
  person->SetRemotePlayer(7);
  EXPECT_EQ(frame.lines, std::vector<std::string>{
                             "report: *** Player identity cannot be applied on person 1:5 - player 7 not found"});
  EXPECT_TRUE(journal.empty());
  EXPECT_STREQ(person->GetInfo().squadPicture.Data(), "\\squads\\old\\old.paa");
  EXPECT_EQ(person->GetInfo().squadTexture.GetRef(), old);
  EXPECT_STREQ(person->GetInfo().squadTitle.Data(), "Old Title");
}

// The squad's picture is taken only from plain names: a name that would
// lead out of the squad's folder leaves path and texture as they were,
// though a texture waits where the escaped path would point.
TEST_F(PersonIdentityTest, PlayerSquadTakesTitleAndOnlyAPlainPicture) {
  const std::string logo = "\\squads\\alpha\\logo.paa";
  // A null path means squadPicture must still be the old one. Path and texture are judged apart:
  // bravo's plain names give a new path, but there is no such file, so the old texture stays.
  // "ALPHA" keeps its spelling in the path and still finds the lower-case folder.
  const struct {
    const char *name;
    Ref<SquadIdentity> squad;
    const char *title, *path;
    bool newTexture;
  } cases[] = {
      {"picture found", Squad("alpha", "logo.paa", "Alpha Squad"), "Alpha Squad", logo.c_str(), true},
      {"mixed case", Squad("ALPHA", "Logo.PAA", "Alpha Squad"), "Alpha Squad", "\\squads\\ALPHA\\Logo.PAA", true},
      {"no file", Squad("bravo", "logo.paa", "Bravo"), "Bravo", "\\squads\\bravo\\logo.paa", false},
      {"no picture", Squad("alpha", "", "Alpha Squad"), "Alpha Squad", nullptr, false},
      {"nick with backslash", Squad("a\\b", "logo.paa", "T"), "T", nullptr, false},
      {"parent nick", Squad("..", "logo.paa", "T"), "T", nullptr, false},
      {"current nick", Squad(".", "logo.paa", "T"), "T", nullptr, false},
      {"drive nick", Squad("c:x", "logo.paa", "T"), "T", nullptr, false},
      {"parent picture", Squad("alpha", "..\\p.paa", "T"), "T", nullptr, false},
      {"picture with slash", Squad("alpha", "x/y.paa", "T"), "T", nullptr, false},
      {"no squad", nullptr, "Old Title", nullptr, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    network.identities[7].squad = c.squad;
    Ref<JournalPerson> person = NewPerson();
    // The old squad is what a refused or absent picture must leave behind, so it has to be in
    // place before the player's identity is applied.
    GiveOldSquad(*person);
    const Texture *old = person->GetInfo().squadTexture;
    journal.clear();
    banktest::FrameLines frame;
    person->SetRemotePlayer(7);
    const AIUnitInfo &info = person->GetInfo();
    EXPECT_STREQ(info.squadTitle.Data(), c.title);
    EXPECT_STREQ(info.squadPicture.Data(), c.path ? c.path : "\\squads\\old\\old.paa");
    if (c.newTexture) {
      ASSERT_TRUE(info.squadTexture);
      EXPECT_NE(info.squadTexture.GetRef(), old);
      const std::string name = Name(info.squadTexture);
      // The front of the name is the test's own directory and differs between runs, so just the
      // end is compared. A name shorter than that end makes substr throw, which fails the test
      // too.
      EXPECT_EQ(name.substr(name.size() - std::strlen("yorv 2\\squads\\alpha\\logo.paa")),
                "yorv 2\\squads\\alpha\\logo.paa");
    } else {
      EXPECT_EQ(info.squadTexture.GetRef(), old);
    }
    // The same journal is expected in each case: a refused picture doesn't keep the rest of the
    // identity from being applied, and it adds no line to the log.
    EXPECT_EQ(journal, (std::vector<std::string>{"face Face01|Alpha Two", "glasses Sun", "speaker V1|0.90"}));
    EXPECT_EQ(frame.lines, (std::vector<std::string>{"log: *** Player identity Alpha Two applied on person 1:5"}));
  }
}

TEST_F(PersonIdentityTest, VoiceIsTheFirstWhoseIdentityTypesTheManAccepts) {
  // Male lists V1 with Head_X, then V2 with Head_Y and Head_Z. A man accepting Head_Z passes over
  // V1 and gets V2; one match anywhere in the voice's list is enough. With an empty accepted list
  // a voice needs just one type of whatever name, so Sparse skips VEmpty and gives VA.
  const struct {
    const char *name, *identityTypes, *speaker, *voice;
  } cases[] = {
      {"second voice fits", "{\"Head_Z\"}", "Male", "V2"},
      {"order inside the voice", "{\"Head_Z\"}", "Reordered", "V2b"},
      {"case of the type", "{\"head_y\"}", "Male", "V2"},
      {"no types: every one", "{}", "Male", "V1"},
      {"no types: first non-empty list", "{}", "Sparse", "VA"},
      {"none fits", "{\"Head_Q\"}", "Unfit", ""},
      {"voice without class skipped", "{\"Head_X\"}", "Unknown", "V1"},
      {"class without types skipped", "{\"Head_Y\"}", "Bare", "V2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Configure(c.identityTypes);
    // The man must be made after Configure, because the accepted types come from his type and
    // NewMan takes the one built last.
    Ref<Man> man = NewMan();
    EXPECT_STREQ(man->FindSpeakerVoice(c.speaker).Data(), c.voice);
  }
}

TEST_F(PersonIdentityTest, PlainPersonTakesTheFirstVoiceWithAnyTypeAndUnknownSpeakersAreReported) {
  Ref<JournalPerson> person = NewPerson();
  EXPECT_STREQ(person->FindSpeakerVoice("Sparse").Data(), "VA");
  EXPECT_STREQ(person->FindSpeakerVoice("Male").Data(), "V1");
  // Caught after the two lookups that succeed, so the report belongs to Nobody, which is no class
  // of CfgVoiceTypes and gives an empty voice.
  banktest::FrameLines frame;
  EXPECT_STREQ(person->FindSpeakerVoice("Nobody").Data(), "");
  EXPECT_EQ(frame.lines, std::vector<std::string>{"report: Speaker Nobody not found in CfgVoiceTypes"});
}

TEST_F(PersonIdentityTest, PlayerWithoutFittingVoiceGivesTheBrainAnEmptyName) {
  Configure("{\"Head_Q\"}");
  Ref<Man> man = NewMan();
  man->SetBrain(new AIUnit(man));
  man->GetBrain()->SetSpeaker("Before", 1.0f);
  // Unfit offers V1 alone, whose Head_X the man of Head_Q refuses. The empty result overwrites
  // "Before" and the pitch of 0.9 is still taken over, so a failed choice doesn't leave the former
  // voice in use.
  network.identities[7].speaker = "Unfit";
  man->SetRemotePlayer(7);
  EXPECT_STREQ(man->GetBrain()->GetSpeakerName().Data(), "");
  EXPECT_FLOAT_EQ(man->GetBrain()->GetSpeakerPitch(), 0.9f);
}

TEST_F(PersonIdentityTest, FaceAndGlassesAloneFollowTheIdentityThatApplies) {
  network.identities[7].squad = Squad("alpha", "logo.paa", "Alpha Squad");
  const struct {
    const char *name;
    int32_t player;
    std::vector<std::string> expected;
  } cases[] = {
      {"known player", 7, {"face Face01|Alpha Two", "glasses Sun"}},
      {"unknown player", 9, {"face Face02|Miller", "glasses None"}},
      {"AI", 1, {"face Face02|Miller", "glasses None"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<JournalPerson> person = NewPerson();
    // The AI case passes through player 3 first, so that going to 1 is a change of player whatever
    // the person started with.
    person->SetRemotePlayer(c.player == 1 ? 3 : c.player);
    if (c.player == 1) person->SetRemotePlayer(1);
    // Given after the player is set, because applying player 7 takes over the Alpha Squad title
    // and logo. From here on the two calls below must leave the squad alone.
    GiveOldSquad(*person);
    journal.clear();
    banktest::FrameLines frame;
    person->SetFaceFromIdentity();
    person->SetGlassesFromIdentity();
    EXPECT_EQ(journal, c.expected);
    // Unlike the full application, these two calls are silent: the unknown player 9 falls back to
    // the AI record without a report.
    EXPECT_TRUE(frame.lines.empty());
    EXPECT_STREQ(person->GetInfo().squadTitle.Data(), "Old Title");
    EXPECT_STREQ(person->GetInfo().squadPicture.Data(), "\\squads\\old\\old.paa");
  }
}

TEST_F(PersonIdentityTest, ControllingPlayerChangesApplyTheIdentityOnce) {
  Ref<JournalPerson> person = NewPerson();
  journal.clear();
  person->SetRemotePlayer(7);
  // The second call with the same player adds nothing to the journal; applying again would show as
  // three more lines.
  person->SetRemotePlayer(7);
  EXPECT_EQ(journal, (std::vector<std::string>{"face Face01|Alpha Two", "glasses Sun", "speaker V1|0.90"}));
  journal.clear();
  // Player 1 brings the AI record back, with its speaker name as it stands in the record.
  person->SetRemotePlayer(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"face Face02|Miller", "glasses None", "speaker Male01|1.05"}));
}

TEST_F(PersonIdentityTest, AICustomFaceIsLookedForUnderTheUnitsName) {
  Ref<Man> man = NewMan();
  man->GetInfo().name = "Miller";
  // "custom" asks for a face texture from a player's folder. None is written for Miller, so the
  // error line reveals the folder that was searched, with the name in lower case.
  man->GetInfo().face = "custom";
  banktest::FrameLines frame;
  man->ApplyIdentity();
  bool found = false;
  // Lines are chosen by their fixed beginning, and the last one that matches decides. The length
  // is checked before the compare, so the start position can't wrap below zero.
  for (const std::string &line : frame.lines)
    if (line.rfind("report: SetFace error: custom face texture not found in ", 0) == 0)
      found = line.size() >= std::strlen("players\\miller\\") &&
              line.compare(line.size() - std::strlen("players\\miller\\"), std::string::npos, "players\\miller\\") == 0;
  EXPECT_TRUE(found) << testing::PrintToString(frame.lines);
}

} // namespace identitytest

// The support talk (asking, the headquarters' answer, confirm, ready and
// done) with the centre's book of requests, the cease-fire call, the
// formation order and the plain radio text. The fixture's WEST centre has
// a medic group M (leader D, a medic) and a needy group N (leader L at a
// known position, and V).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiRadioSupport.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/radioSentence.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/mapGrid.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/AI/radioSaidFixture.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

// A namespace of its own: the test sources share a unity batch.
namespace radiosupporttest {
namespace {

using namespace radiotest;

constexpr int32_t Now = 100000;

// HQ1 stands before HQ2 and has another pitch (1.25 against 0.5), so a test can tell which
// identity was taken. The protocol's Words hold nothing but "hello", so a group's name has no
// spoken word here. "radioBeep" is listed in CfgRadio and "SentHello" is not, which is what
// separates a recording from a sentence in the radio text test.
const char *const SupportConfig = R"cfg(
class CfgVoice { class VoiceHQ { protocol = "RadioProtocolSupport"; directories[] = {"\v\"}; }; };
class RadioProtocolSupport { class Words { hello[] = {"hello"}; }; };
class CfgHQIdentities { class HQ1 { name = "Northern Base"; speaker = "VoiceHQ"; pitch = 1.25; };
  class HQ2 { name = "Other"; speaker = "VoiceHQ"; pitch = 0.5; }; };
class CfgRadio { class radioBeep { sound[] = {"\radio\beep.ogg", 1, 1}; title = "Beep"; }; };
)cfg";

// A type that gives the supplies the test names.
class SupportType : public EntityAIType {
public:
  // Built on a null config entry, so the two values are written straight into the fields. With
  // attendant set and repair 0 a registered group counts as giving healing but no repair; a repair
  // value of 1000 on a vehicle's type makes repair available.
  SupportType(bool attendant, float repair) : EntityAIType(ParamEntryPtr()) {
    _flags[FlagAttendant] = attendant;
    _transportRepair = repair;
  }
  bool IsAbstract() const override { return false; }
};

// The headquarters' answer, with its end counted.
class CountedNotAvailable : public RadioMessageSupportNotAvailable {
public:
  using RadioMessageSupportNotAvailable::RadioMessageSupportNotAvailable;
  // Replaces the base handler without calling it, so a cancelled answer does nothing here but
  // raise the counter.
  void OnCanceled() override { ++cancels; }
  int cancels = 0;
};

// A radio text whose effect is counted.
class CountedText : public RadioMessageText {
public:
  using RadioMessageText::RadioMessageText;
  // Stands in for the text's own effect without calling it; a count left at 0 means that the
  // channel never reported the text as transmitted.
  void OnTransmitted(int channelKind) override { ++transmitted; }
  int transmitted = 0;
};

// GoogleTest builds a new fixture for each test, so a test may remove groups, leaders or config
// without harm to the next. The constructor and destructor depend on their order of steps, and the
// members on their order of declaration.
class RadioSupportTest : public ::testing::Test {
protected:
  RadioSupportTest() {
    world._enableSentences = true;
    // The config has to be in place before a test builds messages: the headquarters' answer
    // already has its identity from the config when its constructor is done.
    Parse(SupportConfig);
    GChatList().Clear();
    medicType = new SupportType(true, 0);
    plainType = new SupportType(false, 0);
    model = new LODShapeWithShadow();
    west = new AICenter(TWest);
    world.SetCenter(TWest, west);
    command = new RadioChannel(RadioChannel::KindCommand, ParamEntryPtr());
    west->SetCommandRadio(command);
    M = NewGroup("Medics");
    N = NewGroup("Needy");
    // L and V stand 10 apart on the x axis, so a booked request at x 1200 shows that the leader's
    // position was taken and not the other member's (1210).
    D = NewUnit(M, medicType, Vector3P(500, 0, 500));
    L = NewUnit(N, plainType, Vector3P(1200, 0, 800));
    V = NewUnit(N, plainType, Vector3P(1210, 0, 800));
    M->SetLeader(D);
    N->SetLeader(L);
  }
  ~RadioSupportTest() override {
    // Messages still waiting on the command channel and on the groups' own channels are cancelled
    // first, while the groups, units and centre they refer to still exist. The containers and
    // references are emptied after that.
    command->CancelAll(nullptr);
    west->SetCommandRadio(nullptr);
    for (Ref<AIGroup> &group : groups) group->GetOrderChannel()->CancelAll(nullptr);
    // Cuts the link from each unit to its person before the vectors that hold units and entities
    // are emptied.
    for (Ref<AIBrain> &unit : units) unit->SetPerson(nullptr);
    world.SetCenter(TWest, nullptr);
    groups.clear();
    west = nullptr;
    command = nullptr;
    units.clear();
    entities.clear();
    medicType = plainType = nullptr;
    model = nullptr;
    GChatList().Clear();
    Pars().Clear();
  }
  static void Parse(const char *text) {
    // Clearing first makes the new text replace the old config instead of adding to it.
    // WithoutIdentitiesTheAnswerEndsUnsaid relies on this to get rid of the identities parsed by
    // the constructor.
    Pars().Clear();
    EXPECT_EQ(Pars().ParseText(text, std::strlen(text), "config.cpp"), LSOK);
  }
  // The centre takes the group and the vector keeps a reference, so the plain pointer returned
  // stays valid as long as the vector holds the group. Creation order fixes the index: M is entry
  // 0 and N is entry 1.
  AIGroup *NewGroup(const char *name) {
    Ref<AIGroup> group = new AIGroup(true);
    group->SetDebugName(RString(name));
    EXPECT_TRUE(west->AddGroup(group));
    groups.push_back(group);
    return group;
  }
  AIBrain *NewUnit(AIGroup *group, EntityAIType *type, const Vector3P &position) {
    return AddWalkingUnit(*group, type, model, position, entities, units);
  }
  // Counts lines, not occurrences: each comparison adds 0 or 1, so a line that holds the text
  // twice still counts once.
  int LinesWith(const std::string &text) const {
    int n = 0;
    for (const std::string &line : lines.lines) n += line.find(text) != std::string::npos;
    return n;
  }
  // Uses the game's own conversion for the expected value, so the tests check which position a
  // message names and not how a grid reference is written.
  static std::string Grid(const Vector3P &position) { return PositionToGrid(position).Data(); }

  // Declared first, so it exists before the world is built and is destroyed after it.
  banktest::FrameLines lines;
  CameraUnitWorld world;
  // Takes the world declared above it, so it must stay below: members are built in this order and
  // destroyed in reverse.
  InstalledWorld installed{world, Now};
  Ref<SupportType> medicType, plainType;
  Ref<LODShapeWithShadow> model;
  Ref<AICenter> west;
  Ref<RadioChannel> command;
  // Plain pointers that own nothing; the references in the vectors below keep the groups and units
  // alive. A test that drops a group must also reset its pointer.
  AIGroup *M = nullptr, *N = nullptr;
  AIBrain *D = nullptr, *L = nullptr, *V = nullptr;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<AIBrain>> units;
  std::vector<Ref<RadioEntity>> entities;
};

// ---- the messages' kinds ----

TEST_F(RadioSupportTest, TypesCategoriesAndSenders) {
  struct Case {
    Ref<RadioMessage> message;
    int type;
    const char *category;
    AIBrain *sender;
  };
  // Asking and done come from the needy group's leader L, confirm and ready from the supporters'
  // leader D. A cease-fire is sent by the victim V, not by the shooter D, and the headquarters'
  // answer has no unit as sender. The types are written as plain numbers, so a renumbered message
  // type fails here.
  const Case cases[] = {
      {new RadioMessageSupportAsk(N, ATHeal), 31, "NormalCommand", L},
      {new RadioMessageSupportNotAvailable(N), 38, "Failure", nullptr},
      {new RadioMessageSupportConfirm(M), 32, "NormalCommand", D},
      {new RadioMessageSupportReady(M), 33, "NormalCommand", D},
      {new RadioMessageSupportDone(N), 34, "NormalCommand", L},
      {new RadioMessageCeaseFire(V, D, false), 4, "UrgentCommand", V},
      {new RadioMessageFormation(N, N->GetMainSubgroup(), 2), 1, "NormalCommand", L},
      {new RadioMessageText(RString("radioBeep"), L, 5.0f), 13, "Design", L},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.message->GetType(), c.type);
    EXPECT_STREQ(c.message->GetCategory().Data(), c.category) << c.type;
    EXPECT_EQ(c.message->GetSender(), c.sender) << c.type;
  }
}

// ---- asking ----

TEST_F(RadioSupportTest, RequestsAreSaidByKindWithTheLeadersGrid) {
  struct Case {
    int kind;
    const char *sentence;
  };
  const Case cases[] = {{ATHeal, "SentSupportAskHeal"},
                        {ATHealSoldier, "SentSupportAskHeal"},
                        {ATRepair, "SentSupportAskRepair"},
                        {ATRefuel, "SentSupportAskRefuel"},
                        {ATRearm, "SentSupportAskRearm"}};
  for (const Case &c : cases) {
    const Said said = Say(*Ref<RadioMessage>(new RadioMessageSupportAsk(N, c.kind)));
    EXPECT_EQ(said.name, c.sentence) << c.kind;
    ASSERT_EQ(said.params.Size(), 1) << c.kind;
    EXPECT_EQ(Text(said, 1), Grid(Vector3P(1200, 0, 800))) << c.kind;
  }
  // Counted just before the call, so that lines reported earlier do not matter and exactly one new
  // line is expected.
  const int before = LinesWith("Action");
  EXPECT_EQ(Say(*Ref<RadioMessage>(new RadioMessageSupportAsk(N, ATNone))).name, "");
  EXPECT_EQ(LinesWith("Action"), before + 1) << "a kind no support gives is reported";

  Ref<RadioMessage> noGroup = new RadioMessageSupportAsk(nullptr, ATHeal);
  EXPECT_EQ(Say(*noGroup).name, "");
  N->SetLeader(nullptr);
  EXPECT_EQ(Say(*Ref<RadioMessage>(new RadioMessageSupportAsk(N, ATHeal))).name, "") << "no leader";
}

TEST_F(RadioSupportTest, AHeardRequestIsBookedOrAnsweredThatNoneIsAvailable) {
  // Healing counts as available once the group with the medic is registered; without this step the
  // request below would not be booked.
  west->RegisterSupport(M);
  ASSERT_TRUE(west->HasSupport(ATHeal));
  ASSERT_FALSE(west->HasSupport(ATRepair));

  // Asked as ATHealSoldier but found below as ATHeal: the book treats both as the same need.
  Ref<RadioMessage> heal = new RadioMessageSupportAsk(N, ATHealSoldier);
  // Calls the effect directly, without a channel, so the command queue afterwards holds nothing
  // but what the effect itself put there.
  heal->OnTransmitted(0);
  ASSERT_EQ(west->GetSupportRequests().Size(), 1);
  const AICenter::SupportRequest &request = west->GetSupportRequests()[0];
  EXPECT_EQ(request.group, N);
  EXPECT_EQ(request.position, Vector3P(1200, 0, 800));
  EXPECT_TRUE(west->HasSupportRequest(N, ATHeal));
  EXPECT_TRUE(west->HasSupportRequest(N, ATNone)) << "any kind";
  EXPECT_FALSE(west->HasSupportRequest(N, ATRefuel));
  EXPECT_FALSE(west->HasSupportRequest(M, ATNone));
  EXPECT_EQ(command->GetQueued().Size(), 0);

  // No repair support at all: the headquarters answers on the command
  // channel, and the request is not booked.
  Ref<RadioMessage> repair = new RadioMessageSupportAsk(N, ATRepair);
  repair->OnTransmitted(0);
  ASSERT_EQ(command->GetQueued().Size(), 1);
  // The cast gives null for a message of another type, and the check after it stops the test
  // before the pointer is used.
  auto *answer = dynamic_cast<RadioMessageSupportNotAvailable *>(command->GetQueued()[0].GetRef());
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->GetGroup(), N);
  EXPECT_FALSE(west->HasSupportRequest(N, ATRepair));

  // A repair truck in the support group makes repairs available.
  Ref<SupportType> truck = new SupportType(false, 1000);
  Ref<RadioEntity> vehicle = new RadioEntity(model, truck);
  entities.push_back(vehicle);
  // The repair value is found through the vehicle the unit sits in, so boarding is enough; the
  // group is not registered again.
  D->SetInVehicle(vehicle);
  EXPECT_TRUE(west->HasSupport(ATRepair));
  D->SetInVehicle(nullptr);

  // A kind no support gives is never booked.
  Ref<RadioMessage> none = new RadioMessageSupportAsk(N, 42);
  // Both counts stay at 1, the values left by the heal request and the repair answer: kind 42 is
  // neither booked nor answered.
  none->OnTransmitted(0);
  EXPECT_EQ(west->GetSupportRequests().Size(), 1);
  EXPECT_EQ(command->GetQueued().Size(), 1);
}

// ---- the headquarters' answer ----

TEST_F(RadioSupportTest, TheAnswerIsSpokenByTheFirstHeadquartersIdentity) {
  Ref<RadioMessageSupportNotAvailable> answer = new RadioMessageSupportNotAvailable(N);
  EXPECT_STREQ(answer->GetSenderName().Data(), "HQ1");
  EXPECT_EQ(answer->GetSender(), nullptr);
  const Speaker *speaker = answer->GetSpeaker();
  ASSERT_NE(speaker, nullptr);
  EXPECT_TRUE(speaker->IsValid());
  EXPECT_FLOAT_EQ(speaker->_pitch, 1.25f);
  EXPECT_TRUE(answer->CanBeSpoken());
  const Said said = Say(*answer);
  EXPECT_EQ(said.name, "SentSupportNotAvailable");
  EXPECT_EQ(said.params.Size(), 0);
  Ref<RadioMessageSupportNotAvailable> loaded = new RadioMessageSupportNotAvailable();
  EXPECT_STREQ(loaded->GetSenderName().Data(), "HQ1") << "a loaded answer takes the identity too";

  Ref<RadioMessageSupportNotAvailable> gone = new RadioMessageSupportNotAvailable(N);
  // The centre and the fixture's vector both let go of the group; N is entry 1 because M was
  // created first. The pointer is then reset, and the answer that was made for the group has
  // nothing left to say.
  west->RemoveGroup(N);
  groups.erase(groups.begin() + 1);
  N = nullptr;
  EXPECT_EQ(Say(*gone).name, "");
}

// This config has no CfgHQIdentities, so the answer gets an empty sender name and no speaker. The
// channel must then end it with a single cancel and not keep it as its current message, which
// would hold up later ones.
TEST_F(RadioSupportTest, WithoutIdentitiesTheAnswerEndsUnsaid) {
  Parse("class CfgRadio {};");
  Ref<CountedNotAvailable> answer = new CountedNotAvailable(N);
  EXPECT_STREQ(answer->GetSenderName().Data(), "");
  EXPECT_EQ(answer->GetSpeaker(), nullptr);
  EXPECT_FALSE(answer->CanBeSpoken());
  command->Transmit(answer);
  command->Simulate(0.1f, nullptr);
  command->Simulate(0.1f, nullptr);
  EXPECT_EQ(answer->cancels, 1);
  EXPECT_EQ(command->GetActualMessage(), nullptr);
}

// ---- confirm, ready and done ----

TEST_F(RadioSupportTest, ConfirmAndReadyNameTheSupportedGroupAndThePlace) {
  M->SetSupportedGroup(N);
  // Set apart from L's position (1200, 0, 800), since the place named must be the agreed support
  // position and not where the needy leader stands.
  M->GetState()._supportPosition = Vector3P(1100, 0, 700);
  struct Case {
    Ref<RadioMessage> message;
    const char *sentence;
  };
  const Case cases[] = {{new RadioMessageSupportConfirm(M), "SentSupportConfirm"},
                        {new RadioMessageSupportReady(M), "SentSupportReady"}};
  for (const Case &c : cases) {
    const Said said = Say(*c.message);
    EXPECT_EQ(said.name, c.sentence);
    ASSERT_EQ(said.params.Size(), 2);
    EXPECT_EQ(Words(said.params[0]), "") << "no word for the group";
    EXPECT_EQ(Text(said, 1), "Needy");
    EXPECT_EQ(Text(said, 2), Grid(Vector3P(1100, 0, 700)));
  }
  // The same message objects are said again, which shows that the supported group is looked up
  // when the message is said and not stored when it is made.
  M->SetSupportedGroup(nullptr);
  for (const Case &c : cases) EXPECT_EQ(Say(*c.message).name, "") << c.sentence;
}

TEST_F(RadioSupportTest, DoneReleasesTheSupportersAndDropsTheRequest) {
  west->RegisterSupport(M);
  west->AskSupport(N, ATHeal);
  ASSERT_TRUE(west->HasSupportRequest(N, ATNone));
  // Set by hand, as asking for support and serving a group are separate states; done has to undo
  // both, the entry in the book and the supporters' link.
  M->SetSupportedGroup(N);
  Ref<RadioMessage> done = new RadioMessageSupportDone(N);
  const Said said = Say(*done);
  EXPECT_EQ(said.name, "SentSupportDone");
  EXPECT_EQ(said.params.Size(), 0);
  done->OnTransmitted(0);
  EXPECT_FALSE(west->HasSupportRequest(N, ATNone));
  EXPECT_EQ(west->GetSupportRequests().Size(), 0);
  EXPECT_EQ(M->GetSupportedGroup(), nullptr);

  N->SetLeader(nullptr);
  EXPECT_EQ(Say(*done).name, "") << "no leader";
}

TEST_F(RadioSupportTest, AGroupWhoseNeedIsMetSaysSoOnTheCommandChannel) {
  // The channel is never simulated here, so the message is still in the queue and can be
  // inspected.
  N->SendSupportDone();
  ASSERT_EQ(command->GetQueued().Size(), 1);
  auto *done = dynamic_cast<RadioMessageSupportDone *>(command->GetQueued()[0].GetRef());
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->GetGroup(), N);
}

// ---- cease-fire ----

TEST_F(RadioSupportTest, CeaseFireNamesTheShooterAndBetweenGroupsItsGroup) {
  // With false the sentence has two parameters, the shooter's group and the shooter; with true, as
  // further down, just the shooter. Text and UnitOf count parameters from 1, while params is
  // indexed from 0.
  Ref<RadioMessage> between = new RadioMessageCeaseFire(V, D, false);
  Said said = Say(*between);
  EXPECT_EQ(said.name, "SentCeaseFire");
  ASSERT_EQ(said.params.Size(), 2);
  EXPECT_EQ(Words(said.params[0]), "");
  EXPECT_EQ(Text(said, 1), "Medics");
  EXPECT_EQ(UnitOf(said, 2), D);
  EXPECT_FALSE(between->_playerMsg);

  Ref<RadioMessage> inside = new RadioMessageCeaseFire(V, L, true);
  // Set before the message is said, because saying it is what marks it as concerning the player.
  world.cameraBrain = L;
  said = Say(*inside);
  EXPECT_EQ(said.name, "SentCeaseFireInsideGroup");
  ASSERT_EQ(said.params.Size(), 1);
  EXPECT_EQ(UnitOf(said, 1), L);
  EXPECT_TRUE(inside->_playerMsg) << "the shooter is the camera's unit";
  world.cameraBrain = nullptr;

  V->SetLifeState(LifeDead);
  EXPECT_EQ(Say(*between).name, "") << "a dead victim";
  V->SetLifeState(LifeAlive);
  // Not in the fixture's vectors, so this local reference alone keeps the unit for the test, and
  // it belongs to no group.
  Ref<AIBrain> loner = new AIBrain;
  EXPECT_EQ(Say(*Ref<RadioMessage>(new RadioMessageCeaseFire(V, loner, false))).name, "") << "a shooter without group";
}

// ---- formation ----

TEST_F(RadioSupportTest, FormationOrdersAreSaidAndTakenByTheirValue) {
  struct Case {
    int formation;
    const char *sentence;
    int taken;
  };
  // Values 0 to 8 each have a sentence of their own. Values outside that range, here 12 and -1,
  // are both said and taken as the line formation.
  const Case cases[] = {{0, "SentFormColumn", 0},       {1, "SentFormStaggeredColumn", 1},
                        {2, "SentFormWedge", 2},        {3, "SentFormEcholonLeft", 3},
                        {4, "SentFormEcholonRight", 4}, {5, "SentFormVee", 5},
                        {6, "SentFormLine", 6},         {7, "SentFormDiamond", 7},
                        {8, "SentFormFile", 8},         {12, "SentFormLine", AI::FormLine},
                        {-1, "SentFormLine", AI::FormLine}};
  AISubgroup *subgroup = N->GetMainSubgroup();
  for (const Case &c : cases) {
    // Starts from a formation other than the expected one, so the later check proves a change: a
    // column when the wedge is expected, otherwise the wedge.
    subgroup->SetFormation(AI::FormWedge == c.taken ? AI::FormColumn : AI::FormWedge);
    Ref<RadioMessage> order = new RadioMessageFormation(N, subgroup, c.formation);
    const Said said = Say(*order);
    EXPECT_EQ(said.name, c.sentence) << c.formation;
    ASSERT_EQ(said.params.Size(), 1);
    EXPECT_EQ(UnitOf(said, 1), L);
    order->OnTransmitted(0);
    EXPECT_EQ(subgroup->GetFormation(), c.taken) << c.formation;
  }
  N->SetLeader(nullptr);
  EXPECT_EQ(Say(*Ref<RadioMessage>(new RadioMessageFormation(N, subgroup, 2))).name, "");
}

// ---- radio texts ----

TEST_F(RadioSupportTest, ARadioSoundIsPlayedAndAnyOtherWaveIsASentence) {
  // "radioBeep" is a CfgRadio class, so no sentence is built for it. "SentHello" is not, so its
  // name is used as the sentence itself.
  Ref<RadioMessageText> beep = new RadioMessageText(RString("radioBeep"), L, 4.0f);
  EXPECT_EQ(Say(*beep).name, "") << "the channel plays the recording";
  Ref<RadioMessageText> sentence = new RadioMessageText(RString("SentHello"), L, 4.0f);
  EXPECT_EQ(Say(*sentence).name, "SentHello");
  EXPECT_FALSE(lines.Has("not found")) << "the radio sound is looked for quietly";
  EXPECT_FALSE(beep->SendsOverNetwork());
  EXPECT_FLOAT_EQ(beep->GetDuration(), 4.0f);
  EXPECT_STREQ(beep->GetWave().Data(), "radioBeep");

  // Spoken on an audible channel: the title under the sender, or under the
  // identity's name, and the channel busy for the time to live.
  struct Case {
    Ref<RadioMessageText> message;
    // The sender designation: the sender's on the group channel.
    std::string from;
  };
  // The first text is sent by a unit and shows that unit's designation; the second names the
  // identity HQ1, and the chat shows that identity's name from the config, "Northern Base".
  const Case cases[] = {{beep, ChatList::MakeDesignation(CCGroup, L).Data()},
                        {new RadioMessageText(RString("radioBeep"), RString("HQ1"), 4.0f), "Northern Base"}};
  for (const Case &c : cases) {
    // Both passes write to the same global chat list; without clearing it the second pass would
    // find two lines instead of one.
    GChatList().Clear();
    RadioChannel channel(RadioChannel::KindGroup, ParamEntryPtr());
    channel.SetAudible(true);
    channel.Transmit(c.message);
    channel.Simulate(0.1f, nullptr);
    EXPECT_EQ(channel.GetActualMessage(), c.message.GetRef());
    ASSERT_EQ(GChatList().Size(), 1) << c.from;
    EXPECT_STREQ(GChatList()[0]._text.Data(), "Beep");
    EXPECT_STREQ(GChatList()[0]._from.Data(), c.from.c_str());
    // The full 4 seconds remain after a step of 0.1, so the step that starts the message does not
    // count against its time.
    EXPECT_FLOAT_EQ(channel._pauseLeft, 4.0f);
    channel.CancelAll(nullptr);
  }
}

// The text is queued but the channel is never simulated, so it has not started when DeliverAll
// empties the queue. The test's own reference keeps the text alive so that its counter can still
// be read.
TEST_F(RadioSupportTest, DeliveringAChannelDropsTextsWithoutTheirEffect) {
  RadioChannel channel(RadioChannel::KindGroup, ParamEntryPtr());
  Ref<CountedText> text = new CountedText(RString("radioBeep"), L, 4.0f);
  channel.Transmit(text);
  channel.DeliverAll();
  EXPECT_EQ(text->transmitted, 0);
  EXPECT_EQ(channel.GetQueued().Size(), 0);
}

} // namespace
} // namespace radiosupporttest

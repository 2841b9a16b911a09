// The radio message base: its construction and base answers, the
// sentence-expression variables, whether a sender can speak, the note that
// a unit is alive, the shared reply sentence, a message's way through a
// channel and the delivery of everything pending.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// A world whose camera is on the brain the test names.
class RadioMsgWorld : public World {
public:
  // Stays null until a test sets it, so by default no message counts as addressed to or sent by
  // the player. The pointer owns nothing.
  AIBrain *GetCameraOnBrain() const override { return camera; }
  AIBrain *camera = nullptr;
};

// A centre of one exposure everywhere.
class RadioMsgCenter : public AICenter {
public:
  RadioMsgCenter() : AICenter(TWest) {}
  // The position is ignored, so the Danger variable of a sender whose group has this centre
  // follows the exposure field alone.
  float GetExposureAt(const Vector3P &) const override { return exposure; }
  float exposure = 0;
};

// Records what the channel does with it, and which variables it computes.
class RadioMsgProbe : public RadioMessage {
public:
  // The sender is kept as a link, which reads null once the unit is gone. The type decides whether
  // DeliverAll runs the probe: RadioMessageText::Type is passed over.
  explicit RadioMsgProbe(AIBrain *sender = nullptr, int type = 0) : sender(sender), type(type) {}
  int GetType() const override { return type; }
  AIBrain *GetSender() const override { return sender.GetLink(); }
  RString GetSenderName() const override { return senderName; }
  RString GetCategory() const override { return category; }
  void OnTransmitted(int kind) override {
    // Logged before the callback runs, so the log keeps the order in which effects start even when
    // a callback transmits or delivers further messages.
    log->push_back(label + " transmitted");
    if (onTransmitted) onTransmitted();
  }
  void OnCanceled() override { log->push_back(label + " canceled"); }
  // Counts the request and then gives the base answer, which lets a test see whether reading some
  // other variable also computed the rank.
  float GetRankValue() const override {
    ++rankRequests;
    return RadioMessage::GetRankValue();
  }
  LLink<AIBrain> sender;
  int type;
  RString senderName;
  RString category;
  std::string label = "probe";
  // Points at the probe's own log unless a test redirects it. A shared vector shows the order
  // across several probes and must outlive their last callback.
  std::vector<std::string> *log = &ownLog;
  std::vector<std::string> ownLog;
  std::function<void()> onTransmitted;
  mutable int rankRequests = 0;
};

// Leaves the whole sentence to PrepareReply, so the tests of this class check the shared reply
// rules and not those of one particular reply.
class RadioMsgReplyProbe : public RadioMessageReply {
public:
  using RadioMessageReply::RadioMessageReply;
  int GetType() const override { return 17; }
  RString PrepareSentence(RadioSentence &sentence) const override { return PrepareReply(sentence, "SentProbe"); }
  bool IsPlayerMessage() const { return _playerMsg; }
};

class RadioMessageTest : public ::testing::Test {
public:
  // The old world is saved before it is replaced. The group joins the centre because a sender's
  // danger is looked up through his group's centre.
  RadioMessageTest() : _previousWorld(GWorld) {
    GWorld = &world;
    Glob().time = 50000;
    type = new EntityAITypePlain(ParamEntryPtr());
    center = new RadioMsgCenter();
    group = new AIGroup(true);
    center->AddGroup(group);
  }
  // Pending messages are dropped while the group and units they refer to still exist. Units go
  // before their persons, and the global world and time are put back last for the next test.
  ~RadioMessageTest() override {
    channel.CancelAll(nullptr);
    group = nullptr;
    center = nullptr;
    units.clear();
    entities.clear();
    GWorld = _previousWorld;
    Glob().time = 0;
  }
  // Both the person and the unit are owned by the fixture, so the returned pointer is good for the
  // whole test. NUnits() serves as the next slot: 0 for the first unit, 1 for the second.
  AIUnit *NewUnit(bool inGroup = true) {
    Ref<EntityAIFull> person = new EntityAIFull(nullptr, type, CreateObjectId{});
    entities.push_back(person.GetRef());
    Ref<AIUnit> unit = new AIUnit(person);
    units.push_back(unit);
    if (inGroup) group->SetUnit(group->NUnits(), unit);
    return unit;
  }

  RadioMsgWorld world;
  Ref<EntityAIType> type;
  Ref<RadioMsgCenter> center;
  Ref<AIGroup> group;
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<Object>> entities;
  RadioChannel channel{RadioChannel::KindGroup, ParamEntryPtr()};

private:
  World *_previousWorld;
};

TEST_F(RadioMessageTest, ANewMessageStartsEmptyAndAnswersTheBaseValues) {
  Ref<RadioMsgProbe> message = new RadioMsgProbe();
  // The single reference is the one held by the test's own Ref.
  EXPECT_EQ(message->RefCounter(), 1);
  EXPECT_EQ(message->_priority, 0);
  // Both priority and time limit keep these zeros until Transmit fills them in.
  EXPECT_EQ(message->_timeOut, 0);
  EXPECT_FALSE(message->_transmitted);
  EXPECT_FALSE(message->_playerMsg);
  EXPECT_EQ(message->GetDuration(), 1.0f);
  EXPECT_FALSE(message->ForceShowText());
  EXPECT_TRUE(message->SendsOverNetwork());
  EXPECT_TRUE(message->GetChatText().IsEmpty());
  EXPECT_TRUE(message->GetWave().IsEmpty());
  EXPECT_TRUE(message->GetSenderName().IsEmpty());
  EXPECT_EQ(message->GetSpeaker(), nullptr);
}

TEST_F(RadioMessageTest, TheSpeakerIsTheSendersVoiceAndGivesThePriorityOfTheCategory) {
  constexpr const char *config =
      "class CfgVoice { class VoiceA { protocol = \"ProtocolA\"; directories[] = {}; }; notAClass = 1; };\n"
      "class ProtocolA { class UrgentCommand { priority = 7; timeout = 20; }; };\n";
  // The parameter tree is global: it is emptied here so that only this text answers, and again at
  // the end so that no later test finds these classes.
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(config, std::strlen(config), "config.cpp"), LSOK);
  AIUnit *unit = NewUnit();
  unit->SetSpeaker("VoiceA", 1.5f);
  Ref<RadioMsgProbe> message = new RadioMsgProbe(unit);
  const Speaker *speaker = message->GetSpeaker();
  ASSERT_NE(speaker, nullptr);
  EXPECT_EQ(speaker, unit->GetSpeaker());
  EXPECT_EQ(speaker->_pitch, 1.5f);
  EXPECT_STREQ(speaker->_speaker->GetProtocol().Data(), "ProtocolA");

  // Set before Transmit, which looks the category up in the speaker's protocol. The timeout of 20
  // seconds becomes 20000 ms, so the limit is 50000 + 20000 = 70000.
  message->category = "UrgentCommand";
  channel.Transmit(message);
  EXPECT_EQ(message->_priority, 7);
  EXPECT_EQ(message->_timeOut, Glob().time + 20000);
  Ref<RadioMsgProbe> unknown = new RadioMsgProbe(unit);
  unknown->category = "Report";
  channel.Transmit(unknown);
  EXPECT_EQ(unknown->_priority, 0) << "a category the protocol lacks";
  EXPECT_EQ(unknown->_timeOut, Glob().time + 1000000);

  // A voice that names no class has no record.
  for (const char *voice : {"VoiceB", "notAClass", ""}) {
    // The three names fail in different ways: no entry at all, an entry that is a value and not a
    // class, and an empty name.
    unit->SetSpeaker(voice, 1.0f);
    EXPECT_EQ(message->GetSpeaker(), nullptr) << voice;
  }
  channel.CancelAll(nullptr);
  Pars().Clear();
}

TEST_F(RadioMessageTest, TheVariablesDescribeTheSender) {
  AIUnit *unit = NewUnit();
  Ref<RadioMsgProbe> message = new RadioMsgProbe(unit);
  auto value = [&](const char *name) { return message->GetVariable(RadioMessage::FindVariable(name)); };
  unit->SetRank(RankColonel);
  EXPECT_EQ(value("Rank"), 1.0f);
  unit->SetRank(RankPrivate);
  EXPECT_EQ(value("Rank"), 0.0f);
  unit->SetCaptive(true);
  EXPECT_EQ(value("Captive"), 1.0f);
  for (int mode = CMCareless; mode <= CMStealth; ++mode) {
    unit->SetCombatModeMajor(mode);
    // The group's mode is put back to careless in each round, so the three answers follow the
    // unit's own mode.
    group->SetCombatModeMinor(CMCareless);
    EXPECT_EQ(value("Safe"), mode == CMSafe ? 1.0f : 0.0f) << mode;
    EXPECT_EQ(value("Combat"), mode == CMCombat ? 1.0f : 0.0f) << mode;
    EXPECT_EQ(value("Stealth"), mode == CMStealth ? 1.0f : 0.0f) << mode;
  }
  struct Morale {
    float morale, expected;
  };
  // Morale from -1 to 1 is mapped onto 0 to 1: a morale of 0 gives (0 + 1) / 2 = 0.5.
  for (const Morale &m : {Morale{-1, 0}, Morale{0, 0.5f}, Morale{1, 1}}) {
    unit->SetMorale(m.morale);
    EXPECT_EQ(value("Morale"), m.expected) << m.morale;
  }
  struct Danger {
    float exposure, expected;
  };
  // The expected values fit the square root of the exposure over 100: 2500 gives 50 / 100 = 0.5. A
  // negative or NaN exposure must come out as 0 and not spread into the sentence choice.
  for (const Danger &d : {Danger{2500, 0.5f}, Danger{10000, 1}, Danger{-5, 0},
                          Danger{std::numeric_limits<float>::quiet_NaN(), 0}}) {
    center->exposure = d.exposure;
    EXPECT_EQ(value("Danger"), d.expected) << d.exposure;
  }
  // Needed because the loop ended on NaN, which gives 0 anyway. With 2500 a centre would give 0.5,
  // so the 0 below can come only from the missing centre.
  center->exposure = 2500;
  center->RemoveGroup(group);
  group->SetCenter(nullptr);
  EXPECT_EQ(value("Danger"), 0.0f) << "without a centre";

  // Entry i belongs to variable 7 + i, so the table covers variables 7 to 17, for which a plain
  // message gives fixed values.
  const float defaults[11] = {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(message->GetVariable(7 + i), defaults[i]) << RadioMessage::VariableNames[7 + i];
  EXPECT_STREQ(RadioMessage::VariableNames[7], "GroupCompactness");
  EXPECT_STREQ(RadioMessage::VariableNames[17], "RecipientsRadius");

  Ref<RadioMsgProbe> silent = new RadioMsgProbe(nullptr);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(silent->GetVariable(i), 0.0f) << RadioMessage::VariableNames[i];
  // Taken after the loop above, which has already asked for the rank once through variable 0.
  const int before = silent->rankRequests;
  silent->GetVariable(RadioMessage::FindVariable("Morale"));
  EXPECT_EQ(silent->rankRequests, before) << "only the variable asked for is computed";
  silent->GetVariable(0);
  EXPECT_EQ(silent->rankRequests, before + 1);
}

TEST_F(RadioMessageTest, OnlyALivingSenderOrAHeadquartersSpeaks) {
  AIUnit *unit = NewUnit();
  Ref<RadioMsgProbe> message = new RadioMsgProbe(unit);
  for (int state = 0; state < 6; ++state) {
    unit->SetLifeState(state);
    // States 0, 4 and 5 may speak; 1, 2 and 3 silence the sender.
    EXPECT_EQ(SenderCanSpeak(message), state == 0 || state == 4 || state == 5) << state;
  }
  Ref<RadioMsgProbe> headquarters = new RadioMsgProbe(nullptr);
  // Without a sender the name decides: while it is empty nobody speaks, and once it is set the
  // message counts as one from headquarters.
  EXPECT_FALSE(SenderCanSpeak(headquarters));
  headquarters->senderName = "Base";
  EXPECT_TRUE(SenderCanSpeak(headquarters));
}

TEST_F(RadioMessageTest, ACurrentMessageWhoseSenderDiesIsCutOff) {
  AIUnit *unit = NewUnit();
  for (bool markedWordSaid : {false, true}) {
    Ref<RadioMsgProbe> message = new RadioMsgProbe(unit);
    // The unit died at the end of the previous round, so he is revived before the next message is
    // sent.
    unit->SetLifeState(LifeAlive);
    channel.Transmit(message);
    channel.NextMessage(nullptr);
    ASSERT_EQ(channel.GetActualMessage(), message.GetRef());
    if (markedWordSaid) {
      // Does by hand what saying the marked word would do, so the message is cut off after its
      // effect has already run.
      message->_transmitted = true;
      message->OnTransmitted(channel.GetKind());
    }
    channel._pauseLeft = 3;
    unit->SetLifeState(LifeDead);
    // No time passes, so it is the death that ends the message and not the end of speech or the
    // time limit. The remaining pause is dropped with it.
    channel.Simulate(0.0f, nullptr);
    EXPECT_EQ(channel.GetActualMessage(), nullptr);
    EXPECT_EQ(channel._pauseLeft, 0.0f);
    const std::vector<std::string> expected =
        markedWordSaid ? std::vector<std::string>{"probe transmitted", "probe canceled"}
                       : std::vector<std::string>{"probe canceled"};
    EXPECT_EQ(message->ownLog, expected) << markedWordSaid;
  }
}

TEST_F(RadioMessageTest, NoteUnitAliveClearsTheReportedDownMark) {
  AIUnit *unit = NewUnit();
  group->SetReportedDown(unit, true);
  EXPECT_TRUE(NoteUnitAlive(unit));
  EXPECT_FALSE(group->IsReportedDown(unit));
  // The first call cleared the mark, so it is set again to show that a dead unit leaves it
  // standing.
  group->SetReportedDown(unit, true);
  unit->SetLifeState(LifeDead);
  EXPECT_FALSE(NoteUnitAlive(unit));
  EXPECT_TRUE(group->IsReportedDown(unit));
  EXPECT_FALSE(NoteUnitAlive(NewUnit(false)));
  EXPECT_FALSE(NoteUnitAlive(nullptr));
}

TEST_F(RadioMessageTest, TheReplySentenceNamesItsSender) {
  AIUnit *unit = NewUnit();
  struct Case {
    AIBrain *from;
    AIGroup *to;
    const char *sentence;
  };
  for (const Case &c : {Case{nullptr, group, ""}, Case{unit, nullptr, ""}, Case{unit, group, "SentProbe"}}) {
    Ref<RadioMsgReplyProbe> reply = new RadioMsgReplyProbe(c.from, c.to);
    RadioSentence sentence;
    // EXPECT_STREQ tells a null pointer from an empty text, so a null Data() is turned into an
    // empty one before the comparison.
    EXPECT_STREQ(reply->PrepareSentence(sentence).Data() ? reply->PrepareSentence(sentence).Data() : "", c.sentence);
  }
  Ref<RadioMsgReplyProbe> reply = new RadioMsgReplyProbe(unit, group);
  RadioSentence sentence;
  EXPECT_STREQ(reply->PrepareSentence(sentence).Data(), "SentProbe");
  ASSERT_EQ(sentence.Size(), 1);
  const auto *named = dynamic_cast<const SentenceParamUnit *>(sentence[0].GetRef());
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->GetUnit(), unit);
  EXPECT_FALSE(reply->IsPlayerMessage());
  // The player mark is made while the sentence is prepared, not on construction, so a second call
  // after the camera moved is enough to set it.
  world.camera = unit;
  RadioSentence again;
  reply->PrepareSentence(again);
  EXPECT_TRUE(reply->IsPlayerMessage());
  world.camera = nullptr;
}

TEST_F(RadioMessageTest, AMessageIsCanceledWhenExpiredAndTransmittedOnce) {
  AIUnit *unit = NewUnit();
  Ref<RadioMsgProbe> expired = new RadioMsgProbe(unit);
  channel.Transmit(expired);
  EXPECT_EQ(expired->_priority, 0) << "no protocol for the speaker";
  EXPECT_EQ(expired->_timeOut, 50000 + 1000000);
  // One millisecond past the limit. NextMessage then cancels the message and does not make it
  // current.
  Glob().time = 50000 + 1000001;
  channel.NextMessage(nullptr);
  EXPECT_EQ(expired->ownLog, (std::vector<std::string>{"probe canceled"}));

  Ref<RadioMsgProbe> spoken = new RadioMsgProbe(unit);
  channel.Transmit(spoken);
  // The first call makes the message current, the second ends it and runs its effect. The two
  // steps after that must not run it again.
  channel.NextMessage(nullptr);
  channel.NextMessage(nullptr);
  channel.DeliverAll();
  channel.NextMessage(nullptr);
  EXPECT_EQ(spoken->ownLog, (std::vector<std::string>{"probe transmitted"}));

  // An effect that steps its own channel cannot run itself again.
  Ref<RadioMsgProbe> reentrant = new RadioMsgProbe(unit);
  // The effect delivers the channel while its own message is still being handled. A second run
  // would add a second line to the log.
  reentrant->onTransmitted = [&] { channel.DeliverAll(); };
  channel.Transmit(reentrant);
  channel.NextMessage(nullptr);
  channel.NextMessage(nullptr);
  EXPECT_EQ(reentrant->ownLog, (std::vector<std::string>{"probe transmitted"}));

  LLink<RadioMessage> weak(spoken.GetRef());
  spoken = nullptr;
  // The test's Ref was the last one, so the link reads null: the channel keeps no reference to a
  // message it has finished with.
  EXPECT_EQ(weak.GetLink(), nullptr) << "released";
}

TEST_F(RadioMessageTest, DeliverAllRunsEveryPendingEffectButPlainTexts) {
  AIUnit *unit = NewUnit();
  std::vector<std::string> log;
  auto make = [&](const char *label, int type) {
    Ref<RadioMsgProbe> message = new RadioMsgProbe(unit, type);
    message->label = label;
    message->log = &log;
    return message;
  };
  Ref<RadioMsgProbe> current = make("current", 6);
  channel.Transmit(current);
  channel.NextMessage(nullptr);
  Ref<RadioMsgProbe> command = make("command", 0);
  Ref<RadioMsgProbe> text = make("text", RadioMessageText::Type);
  Ref<RadioMsgProbe> report = make("report", 6);
  Ref<RadioMsgProbe> followUp = make("follow-up", 22);
  // Transmitted from inside an effect while DeliverAll is running: the follow-up still goes out in
  // the same call, after what was already waiting.
  command->onTransmitted = [&] { channel.Transmit(followUp); };
  Ref<RadioMsgProbe> done = make("done", 6);
  // Already marked as transmitted, so delivery must take it off the channel without running its
  // effect.
  done->_transmitted = true;
  for (RadioMsgProbe *message : {command.GetRef(), text.GetRef(), report.GetRef(), done.GetRef()})
    channel.Transmit(message);
  channel.DeliverAll();
  EXPECT_EQ(log, (std::vector<std::string>{"current transmitted", "command transmitted", "report transmitted",
                                           "follow-up transmitted"}));
  // The plain text and the done message ran no effect, yet they have left the channel like the
  // others.
  EXPECT_TRUE(channel.IsIdle());
}

} // namespace

// The radio channel's speaking step: variant selection, the words and the
// subtitle of a sentence, the words said with their transmit mark, the
// step itself, headquarters identities and recorded messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "El/Common/gameDirs.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Vehicles/transportRadioParams.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/support/tempDir.hpp"

namespace radiospeakingtest {

// Config for the channels, voice, sentences, headquarters and radio sounds. The levels 1, 2 and 3
// of the side, group and vehicle channels decide below who waits for whom. A versions array
// alternates a variant's name and its weight expression; several sentence classes are broken or
// weightless on purpose. GroupChannel sets the pauses that the tests compare.
constexpr const char *SpeakingConfig =
    "class RadioChannels {\n"
    "  class GroupChannel { level = 2; noise = \"\"; micOuts = \"\"; pauseAfterWord = 0.05; pauseInNumber = 0.02;\n"
    "    pauseAfterNumber = 0.1; pauseInUnitList = 0.03; pauseAfterUnitList = 0.2; };\n"
    "  class NoisyChannel { level = 2; noise = \"noise\"; micOuts = \"\"; };\n"
    "  class SideChannel { level = 1; noise = \"\"; micOuts = \"\"; };\n"
    "  class VehicleChannel { level = 3; noise = \"\"; micOuts = \"\"; };\n"
    "};\n"
    "class CfgVoice { class VoiceTest { protocol = \"RadioProtocolTest\"; directories[] = {\"\\v\\\"}; }; };\n"
    "class RadioProtocolTest {\n"
    "  class Words { hello[] = {\"hello\"}; one[] = {\"one\"}; two[] = {\"two\"}; three[] = {\"three\"};\n"
    "    word[] = {\"word\"}; noise[] = {\"noise\"}; };\n"
    "  class SentOne { versions[] = {\"V1\", \"2\"}; gesture = \"point\";\n"
    "    class V1 { speech[] = {\"%1\", \"hello\", \"'comment\", \"\"}; text = \"Move to %2.1\"; gesture = \"wave\"; };\n"
    "  };\n"
    "  class SentPlain { versions[] = {\"V1\", \"1\"}; gesture = \"point\";\n"
    "    class V1 { speech[] = {\"hello\"}; text = \"plain\"; };\n"
    "  };\n"
    "  class SentPair { versions[] = {\"A\", \"1\", \"B\", \"3\"}; class A {}; class B {}; };\n"
    "  class SentNone { versions[] = {\"A\", \"-1\", \"B\", \"1\"}; class A {}; class B {}; };\n"
    "  class SentOdd { versions[] = {\"A\", \"1\", \"B\"}; class A {}; class B {}; };\n"
    "  class SentBad { versions[] = {\"A\", \"1 +\", \"B\", \"1\"}; class A {}; class B {}; };\n"
    "  class SentRef { sentences[] = {\"SentZero\", \"1\"}; };\n"
    "  class SentZero { versions[] = {\"A\", \"0\"}; class A {}; };\n"
    "  class SentRank { versions[] = {\"A\", \"Rank * 2\", \"B\", \"Rank\"}; class A {}; class B {}; };\n"
    "};\n"
    "class CfgHQIdentities { class HQ1 { name = \"Base\"; speaker = \"VoiceTest\"; pitch = 1.25; };\n"
    "  class HQ2 { name = \"Other\"; speaker = \"VoiceTest\"; pitch = 0.5; }; };\n"
    "class CfgRadio { class Titled { sound[] = {\"\\radio\\titled.ogg\", 1, 1}; title = \"Titled text\"; }; };\n";

// A message with a sentence, chat text, wave or words as the test sets
// them; its notices and the variables asked go into a trace.
class SpeechMessage : public RadioMessage {
public:
  explicit SpeechMessage(std::vector<std::string> *trace) : trace(trace) {}
  int GetType() const override { return 98; }
  AIBrain *GetSender() const override { return sender.GetLink(); }
  const Speaker *GetSpeaker() const override { return speaker; }
  // Returns the name of the sentence class and fills in its parameters. An empty name means there
  // is no sentence, and the channel turns to the chat text, the wave or the words instead.
  RString PrepareSentence(RadioSentence &params) const override {
    for (const Ref<SentenceParam> &param : parameters) params.Add(param);
    return RString(sentence.c_str());
  }
  // The kind goes into the trace, so "transmit 3" below is what a message gets from a group
  // channel.
  void OnTransmitted(int kind) override { trace->push_back("transmit " + std::to_string(kind)); }
  void OnCanceled() override { trace->push_back("cancel"); }
  float GetDuration() const override { return duration; }
  bool SendsOverNetwork() const override { return network; }
  RString GetChatText() const override { return RString(chat.c_str()); }
  RString GetWave() const override { return RString(wave.c_str()); }
  RString GetSenderName() const override { return RString(senderName.c_str()); }
  void GetWords(AutoArray<RadioWord> &out) const override {
    for (const RadioWord &word : words) out.Add(word);
  }
  bool HasText() const override { return true; }
  // Logs the request and leaves the value to the base class, so a test can count how often a
  // weight expression asked for the rank. The trace is reached by pointer, which allows this in a
  // const method.
  float GetRankValue() const override {
    trace->push_back("Rank");
    return RadioMessage::GetRankValue();
  }
  float GetCaptiveValue() const override {
    trace->push_back("Captive");
    return 0;
  }
  // Owned by the fixture and shared by all its messages, so the order of notices across several
  // messages can be read from it.
  std::vector<std::string> *trace;
  LLink<AIBrain> sender;
  const Speaker *speaker = nullptr;
  std::string sentence, chat, wave, senderName;
  std::vector<Ref<SentenceParam>> parameters;
  std::vector<RadioWord> words;
  // How long the channel stays busy when no sound plays; a test that checks the remaining pause
  // sets its own value.
  float duration = 1.5f;
  bool network = true;
};

// A world whose dynamic-sound speaker the test names.
class SpeakingWorld : public World {
public:
  // The null check keeps a sender without a person from matching while dynSpeaker is null as well.
  bool IsDynSoundSpeaking(const Object *object) const override { return object && object == dynSpeaker; }
  const Object *dynSpeaker = nullptr;
};

// The network manager's radio chat, recorded.
class ChatNetwork : public NetworkManager {
public:
  int32_t GetGameState() const override { return state; }
  // Records the channel, the text and the number of words; the receivers are left out. "chat 3
  // PLAIN 2" is channel 3, text "PLAIN" and two words.
  void RadioChat(int32_t channel, AIBrain *sender, const AutoArray<NetworkObject *> &, const RString &text,
                 const AutoArray<RadioWord> &words) override {
    sent.push_back("chat " + std::to_string(channel) + " " + text.Data() + " " + std::to_string(words.Size()));
  }
  void RadioChatWave(int32_t channel, const AutoArray<NetworkObject *> &, const RString &wave, AIBrain *sender,
                     const RString &name) override {
    sent.push_back("wave " + std::to_string(channel) + " " + wave.Data());
  }
  // The chat to other players depends on this state; a test gives it another value to check that
  // nothing is sent.
  int32_t state = GameStatePlaying;
  std::vector<std::string> sent;
};

// Puts its own config, sound scene, world and network manager in place of the global ones and
// restores them afterwards. The recording sound system is a member and so exists before the
// constructor's body creates the scene.
class RadioSpeakingTest : public ::testing::Test {
protected:
  RadioSpeakingTest() : previousWorld(GWorld), previousScene(GSoundScene) {
    Pars().Clear();
    EXPECT_EQ(Pars().ParseText(SpeakingConfig, std::strlen(SpeakingConfig), "config.cpp"), LSOK);
    scene = std::make_unique<SoundScene>();
    GSoundScene = scene.get();
    world = std::make_unique<SpeakingWorld>();
    GWorld = world.get();
    // SetInstance returns the manager that was active before, which the destructor has to put
    // back.
    previousNetwork = NetworkManager::SetInstance(&network);
    // A fixed time well above zero, so that a message can be given a time-out that has already
    // passed, such as 999.
    Glob().time = 1000;
    GChatList().Clear();
    voice = new BasicSpeaker(*Pars().FindEntry("CfgVoice")->FindEntry("VoiceTest"));
    speaker = Speaker(voice, 1.0f);
    personType = new EntityAITypePlain(ParamEntryPtr());
  }
  // The persons are parted from their units first. The world is destroyed while GWorld still
  // points to it and the sound scene is still there, and the scene goes last, after the old one is
  // back in place.
  ~RadioSpeakingTest() override {
    for (Ref<Person> &person : persons) person->SetBrain(nullptr);
    NetworkManager::SetInstance(previousNetwork);
    world.reset();
    GWorld = previousWorld;
    GSoundScene = previousScene;
    scene.reset();
    Pars().Clear();
    GChatList().Clear();
    Glob().time = 0;
  }
  static ParamEntryPtr ChannelClass(const char *name) { return Pars().FindEntry("RadioChannels")->FindEntry(name); }
  static ParamEntryPtr SentenceClass(const char *name) { return Pars().FindEntry("RadioProtocolTest")->FindEntry(name); }
  // A message with the fixture's speaker. Without an argument it has no sentence, so it stays
  // silent until the test gives it chat, a wave or words.
  Ref<SpeechMessage> Message(const char *sentence = "") {
    Ref<SpeechMessage> message = new SpeechMessage(&trace);
    message->speaker = &speaker;
    message->sentence = sentence;
    return message;
  }
  // A unit numbered 3 with a person of its own.
  AIUnit *Unit(int number = 3) {
    // The identifier is taken from the number of persons so far, plus one, so no two persons of a
    // test share it.
    Ref<Person> person = new Person(nullptr, personType, CreateObjectId{1, ObjectId::Vehicle(int(persons.size()) + 1)});
    persons.push_back(person);
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetBrain(unit);
    unit->SetUnitNumber(number);
    // persons and brains hold the references that keep the returned raw pointer valid until the
    // fixture ends.
    brains.push_back(unit);
    return unit;
  }
  // The names of all sounds asked for since the requests were last cleared, in order. Tests that
  // check a later message clear them first.
  std::vector<std::string> Requested() const {
    std::vector<std::string> names;
    for (const auto &request : sound.system.requests) names.push_back(request.name);
    return names;
  }
  static std::vector<std::string> Names(const AutoArray<RadioWord> &words) {
    std::vector<std::string> names;
    for (int i = 0; i < words.Size(); ++i) names.push_back(words[i].word.Data());
    return names;
  }

  banktest::FrameLines lines;
  RecordingSoundScope sound;
  World *previousWorld;
  SoundScene *previousScene;
  NetworkManager *previousNetwork = nullptr;
  ChatNetwork network;
  std::unique_ptr<SoundScene> scene;
  std::unique_ptr<SpeakingWorld> world;
  Ref<BasicSpeaker> voice;
  Speaker speaker;
  Ref<EntityAIType> personType;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIUnit>> brains;
  std::vector<std::string> trace;
};

TEST_F(RadioSpeakingTest, VariantsArePickedByTheirWeights) {
  // x picks a place along the sum of the weights. SentPair has 1 and 3, so A covers the first
  // quarter: 0.2 gives A and 0.3 gives B. In SentNone the weights -1 and 1 leave nothing to pick.
  // An odd number of entries rejects the whole class, while a faulty expression is reported and
  // drops just its own variant. SentRef names SentZero, whose one variant weighs 0.
  struct Case {
    const char *sentence;
    float x;
    const char *picked;
    const char *report;
  } cases[] = {
      {"SentOne", 0.0f, "V1", nullptr},
      {"SentOne", 0.99f, "V1", nullptr},
      {"SentPair", 0.2f, "A", nullptr},
      {"SentPair", 0.3f, "B", nullptr},
      {"SentNone", 0.5f, nullptr, nullptr},
      {"SentOdd", 0.5f, nullptr, "size of variants should be even"},
      {"SentBad", 0.5f, "B", "Error in expression 1 + - sentence"},
      {"SentRef", 0.5f, nullptr, nullptr},
  };
  Ref<SpeechMessage> message = Message();
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.sentence << " " << c.x);
    // The collector belongs to the fixture, not to the loop, so the reports of the case before
    // have to go.
    lines.lines.clear();
    ParamEntryPtr variant = SelectSentenceVariant(message, SentenceClass(c.sentence), c.x);
    if (c.picked) {
      ASSERT_TRUE(variant);
      EXPECT_STREQ(variant->GetName().Data(), c.picked);
    } else {
      EXPECT_FALSE(variant);
    }
    if (c.report) {
      EXPECT_TRUE(lines.Has(c.report)) << (lines.lines.empty() ? "" : lines.lines[0]);
    }
  }
  // Each variable used is asked once, and no other.
  AIUnit *colonel = Unit();
  // Both weights in SentRank are multiples of the rank, so a rank value of 0 would leave no
  // variant to pick.
  colonel->SetRank(RankColonel);
  message->sender = colonel;
  trace.clear();
  ParamEntryPtr variant = SelectSentenceVariant(message, SentenceClass("SentRank"), 0.5f);
  ASSERT_TRUE(variant);
  // A has two thirds of the total weight and 0.5 lies within them. Although both expressions use
  // Rank, the trace below holds it once, and Captive, which neither uses, isn't in it.
  EXPECT_STREQ(variant->GetName().Data(), "A") << "weights 2 and 1";
  EXPECT_EQ(trace, std::vector<std::string>{"Rank"});
}

TEST_F(RadioSpeakingTest, SentenceWordsComeFromSpeechAndTheParameters) {
  AIUnit *unit = Unit(3);
  RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  const SentencePauses pauses = channel.GetPauses();
  SentenceParams params;
  params.AddUnit(unit);
  params.AddNumber(42);
  AutoArray<RadioWord> words;
  BuildSentenceWords(SentenceClass("SentOne")->FindEntry("V1"), words, params, pauses);
  // "%1" becomes the unit's number with the pause after a unit list, 0.2. The entry that starts
  // with an apostrophe and the empty one are skipped, and "xmit", the transmit mark, is added at
  // the end with no pause.
  ASSERT_EQ(Names(words), (std::vector<std::string>{"three", "hello", "xmit"}));
  EXPECT_FLOAT_EQ(words[0].pause, 0.2f);
  EXPECT_FLOAT_EQ(words[1].pause, 0.05f);
  EXPECT_FLOAT_EQ(words[2].pause, 0.0f);

  constexpr const char *Variants =
      "class Q { speech[] = {\"%1\", \"%q\", \"word\"}; };\n"
      "class Far { speech[] = {\"%7\", \"%99999999999999999999\"}; };\n"
      "class Mode { speech[] = {\"%2.2\"}; };\n";
  ParamFile file;
  ASSERT_EQ(file.ParseText(Variants, std::strlen(Variants), "variants.cpp"), LSOK);
  // "%q" names no parameter and ends the list at once, so neither "word" nor the mark follows.
  // Numbers beyond the parameters, even one too large for an integer, say nothing, but the mark
  // still comes. In "%2.2" the second digit is the variant, which makes 42 the words "forty",
  // "two" and not digits.
  struct Case {
    const char *variant;
    std::vector<std::string> words;
  } cases[] = {{"Q", {"three"}}, {"Far", {"xmit"}}, {"Mode", {"forty", "two", "xmit"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.variant);
    AutoArray<RadioWord> list;
    BuildSentenceWords(file.FindEntry(c.variant), list, params, pauses);
    EXPECT_EQ(Names(list), c.words);
  }
}

TEST_F(RadioSpeakingTest, SubtitlesReplaceParametersAndAreUpperCased) {
  SentenceParams params;
  params.AddText("x");
  params.AddText("ab12");
  EXPECT_STREQ(FormatSentenceText("Move to %2.1", params).Data(), "MOVE TO AB12");
  EXPECT_STREQ(FormatSentenceText("%3", params).Data(), "");
  EXPECT_STREQ(FormatSentenceText("%99999999999999999999 ok", params).Data(), " OK")
      << "a number beyond any parameter refers to none";
  // A percent sign with no number after it stays in the text.
  EXPECT_STREQ(FormatSentenceText("100%", params).Data(), "100%");

  const std::string longText(3000, 'a');
  // The text is held to 2047 characters, which leaves one byte of 2048 for the terminator.
  EXPECT_EQ(std::strlen(FormatSentenceText(longText.c_str(), params).Data()), 2047u);
  SentenceParams big;
  big.AddText(RString(std::string(10, 'b').c_str()));
  const std::string fits(2037, 'a'), tooLong(2038, 'a');
  // 2037 characters and the 10 of the parameter make 2047, which just fits. With 2038 it would be
  // 2048, so the whole replacement is dropped, but the "c" after it is still added: 2039.
  EXPECT_EQ(std::strlen(FormatSentenceText((fits + "%1").c_str(), big).Data()), 2047u);
  EXPECT_EQ(std::strlen(FormatSentenceText((tooLong + "%1c").c_str(), big).Data()), 2039u)
      << "a replacement that would reach 2048 is left out";

  // The small o with two dots becomes its capital, while the sharp s stays as it is. The literals
  // are split because a hex escape would otherwise take the following "e" as one more digit.
  EXPECT_STREQ(ToUpperUtf8("gr\xc3\xb6\xc3\x9f" "e").Data(), "GR\xc3\x96\xc3\x9f" "E");
  EXPECT_STREQ(ToUpperUtf8("a\xff" "b\xc3").Data(), "A\xff" "B\xc3") << "invalid bytes pass unchanged";
  EXPECT_STREQ(ToUpperUtf8("\xe2\x82").Data(), "\xe2\x82") << "a cut sequence at the end";
}

TEST_F(RadioSpeakingTest, WordsAreSaidWithTheTransmitMark) {
  RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  channel.SetAudible(true);
  {
    Ref<SpeechMessage> message = Message();
    // The empty word is reported, with the whole sentence quoted, and asks for no sound. The mark
    // stands last, with no word after it to carry it, so its effect waits for the next step of the
    // channel.
    message->words = {{"one", 0}, {"", 0}, {"two", 0}, {"xmit", 0}};
    channel.Transmit(message);
    channel.NextMessage(nullptr);
    EXPECT_TRUE(lines.Has("Empty word in sentence 'one' '' 'two' 'xmit' "));
    EXPECT_EQ(Requested(), (std::vector<std::string>{"v\\one.wss", "v\\two.wss"}));
    for (auto &wave : sound.system.created) wave->NotifyPlayStarted();
    EXPECT_TRUE(trace.empty()) << "the mark carries no word";
    channel.NextMessage(nullptr);
    EXPECT_EQ(trace, std::vector<std::string>{"transmit 3"});
  }
  trace.clear();
  // Emptied so that indexes 0 and 1 below mean the waves of the second channel.
  sound.system.created.clear();
  RadioChannel second(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  second.SetAudible(true);
  Ref<SpeechMessage> message = Message();
  // Here the mark comes first and is carried by the word after it: the message takes effect when
  // "one" starts to play.
  message->words = {{"xmit", 0}, {"one", 0}, {"two", 0}};
  second.Transmit(message);
  second.NextMessage(nullptr);
  ASSERT_GE(sound.system.created.size(), 2u);
  // The waves are started in reverse order on purpose, to show that "two" doesn't set off the
  // effect.
  sound.system.created[1]->NotifyPlayStarted();
  EXPECT_TRUE(trace.empty()) << "the second word does not carry it";
  sound.system.created[0]->NotifyPlayStarted();
  EXPECT_EQ(trace, std::vector<std::string>{"transmit 3"});
  // The message has already taken effect when its first word started, so closing it here must not
  // notify it again.
  second.NextMessage(nullptr);
  EXPECT_EQ(trace.size(), 1u) << "once";
}

TEST_F(RadioSpeakingTest, TheStepClosesExpiresAndWaitsForBusySenders) {
  RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  channel.SetAudible(true);
  AIUnit *unit = Unit();
  // An expired head is cancelled before later messages, its sender free.
  Ref<SpeechMessage> expired = Message(), next = Message();
  expired->sender = unit;
  channel.Transmit(expired);
  channel.Transmit(next);
  expired->_timeOut = 999;
  // A single step both cancels the expired message and starts the next one.
  channel.NextMessage(nullptr);
  EXPECT_EQ(trace, std::vector<std::string>{"cancel"});
  EXPECT_EQ(channel.GetActualMessage(), next.GetRef());
  trace.clear();

  // A dynamic sound of the sender keeps the message queued, busy time 0.
  Ref<SpeechMessage> waiting = Message();
  waiting->sender = unit;
  channel.Transmit(waiting);
  world->dynSpeaker = unit->GetPerson();
  // A pause still to run, so that the 0 checked below must come from the step itself.
  channel._pauseLeft = 5;
  channel.NextMessage(nullptr);
  EXPECT_EQ(trace, std::vector<std::string>{"transmit 3"}) << "the previous one takes effect";
  EXPECT_EQ(channel.GetActualMessage(), nullptr);
  EXPECT_EQ(channel.GetQueued().Size(), 1);
  EXPECT_EQ(channel._pauseLeft, 0.0f);
  world->dynSpeaker = nullptr;

  // Speaking on another channel: equal or higher level waits; on a lower
  // one a player's talk there is stopped.
  struct Case {
    const char *other;
    bool player;
    bool waits;
  } cases[] = {{"VehicleChannel", false, true}, {"GroupChannel", false, true}, {"SideChannel", false, true},
               {"SideChannel", true, false}};
  // The sender's other channel is found through his group, so the unit has to be in one that
  // carries the side radio.
  Ref<AIGroup> group = new AIGroup(true);
  group->SetUnit(0, unit);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.other << " " << c.player);
    RadioChannel here(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    Ref<RadioChannel> side = new RadioChannel(RadioChannel::KindSide, ChannelClass(c.other));
    group->SetRadio(side);
    Ref<SpeechMessage> talk = Message(), queued = Message();
    talk->sender = unit;
    queued->sender = unit;
    side->Transmit(talk);
    // The other talk has to be under way before the new message is sent; a queued one alone
    // wouldn't make the sender busy speaking.
    side->NextMessage(nullptr);
    world->SetRealPlayer(c.player ? unit->GetPerson() : nullptr);
    here.Transmit(queued);
    here.NextMessage(nullptr);
    EXPECT_EQ(here.GetActualMessage() == nullptr, c.waits);
    // Just one of the two channels speaks in each case: where the new message waits the old one
    // goes on, and where it doesn't the old one is gone.
    EXPECT_EQ(side->GetActualMessage() == nullptr, !c.waits);
    world->SetRealPlayer(nullptr);
    // Both channels are emptied and the radio taken off, so the unit enters the next case silent.
    side->CancelAll(nullptr);
    here.CancelAll(nullptr);
    group->SetRadio(nullptr);
  }
  // The group is local while the unit lives on in the fixture, so they are parted here.
  group->SetUnit(0, nullptr);
}

TEST_F(RadioSpeakingTest, ASentenceIsSaidWithGestureSubtitleAndChat) {
  AIUnit *unit = Unit(3);
  RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  channel.SetAudible(true);
  Ref<SpeechMessage> message = Message("SentOne");
  message->sender = unit;
  message->_playerMsg = true;
  // "%1" in the speech uses the unit and "%2.1" in the text uses the second parameter, so the
  // words and the subtitle draw on different ones.
  message->parameters = {new SentenceParamUnit(unit), new SentenceParamText("ab12")};
  channel.Transmit(message);
  channel.NextMessage(nullptr);
  EXPECT_EQ(Requested(), (std::vector<std::string>{"v\\three.wss", "v\\hello.wss"}));
  auto *person = static_cast<Person *>(unit->GetPerson());
  EXPECT_EQ(person->GetPlayedGestures().Size(), 1);
  EXPECT_STREQ(person->GetPlayedGestures()[0].Data(), "wave") << "the variant's gesture";
  ASSERT_EQ(GChatList().Size(), 1);
  EXPECT_EQ(GChatList()[0]._channel, CCGroup);
  EXPECT_EQ(GChatList()[0]._from, ChatList::MakeDesignation(CCGroup, unit)) << "from the sender";
  EXPECT_STREQ(GChatList()[0]._text.Data(), "MOVE TO AB12");
  EXPECT_TRUE(GChatList()[0]._highlight) << "a player's message";
  EXPECT_FALSE(GChatList()[0]._alwaysShown) << "a radio subtitle";
  // The last 3 counts the words "three", "hello" and the transmit mark, which is sent along with
  // them.
  EXPECT_EQ(network.sent, std::vector<std::string>{"chat 3 MOVE TO AB12 3"});
  // With sound playing, the waves and not a counted pause keep the channel busy.
  EXPECT_EQ(channel._pauseLeft, 0.0f);

  // The sentence class's gesture without one in the variant; no chat to
  // the others outside the running game.
  network.sent.clear();
  // A state other than GameStatePlaying, which is what holds back the chat here.
  network.state = 9;
  Ref<SpeechMessage> plain = Message("SentPlain");
  plain->sender = unit;
  channel.Transmit(plain);
  channel.NextMessage(nullptr);
  // Index 1, as the "wave" of the first message is still in the person's list.
  EXPECT_STREQ(person->GetPlayedGestures()[1].Data(), "point");
  EXPECT_TRUE(network.sent.empty());
  network.state = NetworkManager::GameStatePlaying;

  // Not sent when the message keeps to this machine.
  plain = Message("SentPlain");
  plain->sender = unit;
  // The state is back to playing, so this flag is what keeps the message from being sent.
  plain->network = false;
  channel.Transmit(plain);
  channel.NextMessage(nullptr);
  EXPECT_TRUE(network.sent.empty());
}

TEST_F(RadioSpeakingTest, AcceleratedTimeAndHiddenTextsSayNothing) {
  AIUnit *unit = Unit(3);
  RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  channel.SetAudible(true);
  world->SetTimeAcceleration(4);
  Ref<SpeechMessage> message = Message("SentPlain");
  message->sender = unit;
  message->duration = 2.5f;
  channel.Transmit(message);
  channel.NextMessage(nullptr);
  EXPECT_TRUE(Requested().empty());
  // With no sound to wait for, the channel stays busy for the message's own duration.
  EXPECT_FLOAT_EQ(channel._pauseLeft, 2.5f);
  EXPECT_EQ(GChatList().Size(), 1) << "the text is shown";
  EXPECT_TRUE(trace.empty());
  channel.NextMessage(nullptr);
  // The effect normally comes with the start of a wave. None was made here, so the step that
  // closes the message brings it about.
  EXPECT_EQ(trace, std::vector<std::string>{"transmit 3"}) << "the effect at the next step";
  world->SetTimeAcceleration(1);

  // Not audible: no chat line, but in start kind 0 the subtitle is built
  // and goes to the other players; in another start kind nothing is.
  for (const int startKind : {0, 1}) {
    SCOPED_TRACE(startKind);
    world->_startKind = startKind;
    GChatList().Clear();
    network.sent.clear();
    // SetAudible isn't called on this channel, and that is the difference from the one above. The
    // 2 in the expected chat is "hello" and the transmit mark.
    RadioChannel quiet(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    Ref<SpeechMessage> unheard = Message("SentPlain");
    unheard->sender = unit;
    quiet.Transmit(unheard);
    quiet.NextMessage(nullptr);
    EXPECT_EQ(GChatList().Size(), 0);
    EXPECT_EQ(network.sent, startKind == 0 ? std::vector<std::string>{"chat 3 PLAIN 2"} : std::vector<std::string>{});
  }
  world->_startKind = 0;
}

TEST_F(RadioSpeakingTest, MessagesWithoutASentenceUseChatTextWaveOrWords) {
  AIUnit *unit = Unit(3);
  RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  channel.SetAudible(true);
  Ref<SpeechMessage> chat = Message();
  chat->sender = unit;
  // Chat text is shown as given, not upper-cased like the subtitle of a sentence. It makes no
  // sound, so the pause is the message's duration, and it is sent with 0 words.
  chat->chat = "plain words";
  chat->duration = 3;
  channel.Transmit(chat);
  channel.NextMessage(nullptr);
  ASSERT_EQ(GChatList().Size(), 1);
  EXPECT_STREQ(GChatList()[0]._text.Data(), "plain words");
  EXPECT_FLOAT_EQ(channel._pauseLeft, 3.0f);
  EXPECT_EQ(network.sent, std::vector<std::string>{"chat 3 plain words 0"});

  network.sent.clear();
  Ref<SpeechMessage> wave = Message();
  wave->sender = unit;
  // The name of a class in CfgRadio. The sound asked for is the file from that class, without its
  // leading backslash, while the other players are sent the class name.
  wave->wave = "Titled";
  channel.Transmit(wave);
  channel.NextMessage(nullptr);
  EXPECT_EQ(Requested(), std::vector<std::string>{"radio\\titled.ogg"});
  EXPECT_EQ(channel._pauseLeft, 0.0f);
  EXPECT_EQ(network.sent, std::vector<std::string>{"wave 3 Titled"});

  network.sent.clear();
  sound.system.requests.clear();
  Ref<SpeechMessage> words = Message();
  words->sender = unit;
  words->words = {{"hello", 0.05f}};
  channel.Transmit(words);
  channel.NextMessage(nullptr);
  EXPECT_EQ(Requested(), std::vector<std::string>{"v\\hello.wss"});
  EXPECT_EQ(channel._pauseLeft, 0.0f);
  // The text is empty, hence the two spaces. Words given directly are sent as they are, with no
  // transmit mark added, so the count is 1.
  EXPECT_EQ(network.sent, std::vector<std::string>{"chat 3  1"});
}

// A headquarters message: the identity's name and speaker.
class HQMessage : public RadioMessage {
public:
  // The identity is looked up once, at construction, so the config has to be in place before the
  // message is made; later changes to it don't reach this message.
  explicit HQMessage(std::vector<std::string> *trace) : trace(trace) { SelectHQIdentity(_name, _speaker); }
  int GetType() const override { return 97; }
  RString GetSenderName() const override { return _name; }
  // Null when no identity was found, so callers don't get the address of an empty speaker.
  const Speaker *GetSpeaker() const override { return _speaker.IsValid() ? &_speaker : nullptr; }
  void OnTransmitted(int kind) override { trace->push_back("transmit"); }
  void OnCanceled() override { trace->push_back("cancel"); }
  std::vector<std::string> *trace;
  RString _name;
  Speaker _speaker;
};

TEST_F(RadioSpeakingTest, HeadquartersTakeTheFirstIdentity) {
  HQMessage hq(&trace);
  // The sender's name is the class name "HQ1", not the "Base" in its name entry.
  EXPECT_STREQ(hq.GetSenderName().Data(), "HQ1");
  ASSERT_NE(hq.GetSpeaker(), nullptr);
  EXPECT_STREQ(hq.GetSpeaker()->_speaker->GetProtocol().Data(), "RadioProtocolTest");
  EXPECT_FLOAT_EQ(hq.GetSpeaker()->_pitch, 1.25f);

  Pars().Clear();
  // CfgHQIdentities exists here but holds a value and no class, so there is no identity to take.
  constexpr const char *Empty = "class CfgHQIdentities { value = 1; };\n";
  ASSERT_EQ(Pars().ParseText(Empty, std::strlen(Empty), "config.cpp"), LSOK);
  // Held by reference because it goes to a channel, unlike hq above, which is just asked for its
  // values.
  Ref<HQMessage> nobody = new HQMessage(&trace);
  // The name may carry a null pointer when it is empty, so it is turned into "" before the string
  // comparison.
  EXPECT_STREQ(nobody->GetSenderName().Data() ? nobody->GetSenderName().Data() : "", "");
  EXPECT_EQ(nobody->GetSpeaker(), nullptr);
  EXPECT_EQ(nobody->GetSender(), nullptr);
  RadioChannel channel(RadioChannel::KindGroup, ParamEntryPtr());
  channel.Transmit(nobody);
  channel.NextMessage(nullptr);
  channel.Simulate(0.1f, nullptr);
  // With neither sender nor speaker the message is cancelled, and it isn't transmitted on the way.
  EXPECT_EQ(trace, std::vector<std::string>{"cancel"});
}

TEST_F(RadioSpeakingTest, RecordedMessagesPlayTheirFileAndShowTheirText) {
  AIUnit *unit = Unit(3);
  RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  SetCampaign(false, RString(), false);
  // A name with "#" is a file in the sound folder, not a class of CfgRadio, and its chat line is
  // the file name without the extension. The last argument is the wait for when nothing plays;
  // here the wave plays, so the pause stays 0.
  channel.PlayRecordedMessage("#hello.ogg", unit, "", "", 2);
  EXPECT_EQ(Requested(), std::vector<std::string>{"sound\\hello.ogg"});
  ASSERT_EQ(GChatList().Size(), 1);
  EXPECT_STREQ(GChatList()[0]._text.Data(), "hello");
  EXPECT_EQ(GChatList()[0]._from, ChatList::MakeDesignation(CCGroup, unit));
  EXPECT_EQ(channel._pauseLeft, 0.0f);
  ASSERT_NE(channel.GetSpeechWave(), nullptr);

  // A second wave is chained after the first.
  channel.PlayRecordedMessage("#hello.ogg", unit, "", "", 2);
  // The speech wave is still the first one; the new wave is queued behind it and doesn't take its
  // place.
  EXPECT_EQ(sound.system.Last()->queuedAfter, channel.GetSpeechWave());

  // A player's own sound comes from the player's folder.
  testsupport::TempDir data;
  const char *previous = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may change or free the string that getenv returned. After that,
  // previous just tells whether the variable was set at all.
  const std::string saved = previous ? previous : "";
  // Moves the player's settings into a temporary folder, so the test doesn't depend on the files
  // of whoever runs it.
  setenv("XDG_DATA_HOME", data.Path().string().c_str(), 1);
  char folder[1024];
  ASSERT_TRUE(GetLocalSettingsDir(folder, sizeof folder));
  sound.system.requests.clear();
  RadioChannel own(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  own.PlayRecordedMessage("#hello.ogg", unit, "", "Joe", 2);
  EXPECT_EQ(Requested(), std::vector<std::string>{std::string(folder) + "\\players\\Joe\\sound\\hello.ogg"});
  if (previous) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");

  // A name that would leave the folder plays nothing; its text is shown.
  for (const char *name : {"#../x.ogg", "#/etc/x.ogg", "#c:\\x.ogg", "#a\\..\\..\\x.ogg"}) {
    SCOPED_TRACE(name);
    sound.system.requests.clear();
    GChatList().Clear();
    RadioChannel refused(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    refused.PlayRecordedMessage(name, unit, "", "", 2);
    EXPECT_TRUE(Requested().empty());
    EXPECT_EQ(GChatList().Size(), 1);
    // Nothing plays, so the channel waits the 2 seconds passed in the call.
    EXPECT_FLOAT_EQ(refused._pauseLeft, 2.0f);
  }
}

TEST_F(RadioSpeakingTest, RadioSoundsShowTheirTitleAndNoise) {
  AIUnit *unit = Unit(3);
  {
    RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    // Without "#" the name is a class of CfgRadio, and its title entry becomes the chat line.
    channel.PlayRecordedMessage("Titled", unit, "", "", 2);
    ASSERT_EQ(GChatList().Size(), 1);
    EXPECT_EQ(GChatList()[0]._from, ChatList::MakeDesignation(CCGroup, unit));
    EXPECT_STREQ(GChatList()[0]._text.Data(), "Titled text");
  }
  GChatList().Clear();
  {
    RadioChannel channel(RadioChannel::KindGroup, ChannelClass("NoisyChannel"));
    // With no unit the speaker comes from the identity HQ2: the chat line shows its name entry
    // "Other", and its pitch 0.5 goes to the channel's speaker.
    channel.PlayRecordedMessage("Titled", nullptr, "HQ2", "", 2);
    ASSERT_EQ(GChatList().Size(), 1);
    EXPECT_STREQ(GChatList()[0]._from.Data(), "Other");
    EXPECT_STREQ(GChatList()[0]._text.Data(), "Titled text");
    EXPECT_FLOAT_EQ(channel.GetSpeaker()._pitch, 0.5f);
    ASSERT_NE(channel.GetNoiseWave(), nullptr) << "the channel's noise plays with the wave";
    // The noise is a word of the same voice, asked for after the message's own sound.
    EXPECT_EQ(Requested().back(), "v\\noise.wss");
  }
  GChatList().Clear();
  sound.system.requests.clear();
  {
    RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    channel.PlayRecordedMessage("Unknown", unit, "", "", 2);
    EXPECT_TRUE(lines.Has("Radio message Unknown not found"));
    EXPECT_EQ(GChatList().Size(), 0);
    EXPECT_TRUE(Requested().empty());
    // An unknown class is reported and shows no chat line, but the channel still waits the full
    // time given.
    EXPECT_FLOAT_EQ(channel._pauseLeft, 2.0f);
  }
  {
    world->SetTimeAcceleration(4);
    RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    channel.PlayRecordedMessage("#hello.ogg", unit, "", "", 2);
    EXPECT_EQ(GChatList().Size(), 1) << "the chat line shows";
    EXPECT_TRUE(Requested().empty()) << "nothing plays";
    world->SetTimeAcceleration(1);
  }
  {
    GChatList().Clear();
    RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    channel.PlayRecordedMessage("Titled", nullptr, "", "", 2);
    // The sound class has a title, but with nobody to show as its sender no line is added.
    EXPECT_EQ(GChatList().Size(), 0) << "neither unit nor identity";
  }
}

} // namespace radiospeakingtest

// Radio channels and speakers: construction from a class, the priority
// queue and its operations, stopping and finishing, the frame's step, the
// words played as chained waves with their start callback, the voices'
// word files, the pick of a voice sound, and the saved state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace radiochanneltest {

// The tests drive a real RadioChannel against a parsed class text, a clock they set by hand and a
// sound system whose waves record the calls made on them. A message enters through Transmit,
// becomes current in NextMessage, is spoken through SayWord and leaves through Simulate, Cancel or
// a loss of audibility. A wave's start is announced by the test with NotifyPlayStarted, and a
// sentence's end is reached by moving Glob().time, in milliseconds, to _speechEnd. Messages write
// their notices to the fixture's trace, while reports land in lines. Classes, world, sound scene
// and clock are globals, which the fixture sets and puts back.
constexpr const char *RadioConfig =
    "class RadioChannels {\n"
    "  class GlobalChannel { level = 0; noise = \"\"; micOuts = \"\"; };\n"
    "  class GroupChannel { level = 2; noise = \"\\noise\\n1\"; micOuts = \"micOutsTest\"; pauseAfterWord = 0.1;\n"
    "    pauseInNumber = 0.2; pauseAfterNumber = 0.3; pauseInUnitList = 0.4; pauseAfterUnitList = 0.5; };\n"
    "  class DirectSpeakingChannel { level = 1; noise = \"\\noise\\n1\"; micOuts = \"\"; sound3D = 1; };\n"
    "};\n"
    "class CfgVoice {\n"
    "  voices[] = {\"VoiceTest\"};\n"
    "  class VoiceTest { protocol = \"RadioProtocolTest\"; directories[] = {\"\\sounds\\v1\\\", \"v2\\\"}; };\n"
    "  class VoiceOne { protocol = \"RadioProtocolTest\"; directories[] = {\"only\\\"}; };\n"
    "  class VoiceNone { protocol = \"RadioProtocolTest\"; directories[] = {}; };\n"
    "  micOutsTest[] = {\"\\mic\\a\", \"\\mic\\b\", \"\\mic\\c\", \"\\mic\\d\"};\n"
    "  notArray = \"x\";\n"
    "};\n"
    "class RadioProtocolTest {\n"
    "  class Normal { priority = 2; timeout = 7.5; };\n"
    "  class P5 { priority = 5; timeout = 100; };\n"
    "  class P3 { priority = 3; timeout = 100; };\n"
    "  class P1 { priority = 1; timeout = 100; };\n"
    "  class Long { priority = 0; timeout = 3e6; };\n"
    "  class Words { hello[] = {\"hello1\"}; empty[] = {}; up[] = {\"..\\up\"}; drive[] = {\"c:\\x\"}; };\n"
    "};\n";

// A message that writes its notices into a shared trace. Its type is the
// "CLEAR" reply, whose own keys are references only: a saved probe loads
// back as that reply.
class TestMessage : public RadioMessage {
public:
  TestMessage(std::vector<std::string> *trace = nullptr, std::string name = "m") : trace(trace), name(std::move(name)) {}
  int GetType() const override { return RadioMessageClear::Type; }
  AIBrain *GetSender() const override { return sender.GetLink(); }
  const Speaker *GetSpeaker() const override { return speaker; }
  // The category names the class in the voice's protocol that gives Transmit the priority and
  // timeout: "Normal" stands for priority 2 and 7.5 seconds. It needs a speaker, since the
  // protocol is found through the voice.
  RString GetCategory() const override { return RString(category.c_str()); }
  void OnCanceled() override { Note("cancel"); }
  void OnTransmitted(int kind) override { Note("transmit " + std::to_string(kind)); }
  bool HasText() const override { return hasText; }
  RString GetDebugText() const override { return RString(name.c_str()); }
  // Words are appended and out is not emptied first. With no words set, as in most queue tests
  // here, a message can become current without any speech wave.
  void GetWords(AutoArray<RadioWord> &out) const override {
    for (const RadioWord &word : words) out.Add(word);
  }
  void Note(const std::string &what) const {
    // The trace is borrowed and may be null, in which case the notice is dropped. Writing from a
    // const method works because the vector is reached through a pointer.
    if (trace) trace->push_back(name + " " + what);
  }
  std::vector<std::string> *trace;
  std::string name;
  std::string category;
  const Speaker *speaker = nullptr;
  LLink<AIBrain> sender;
  // When false, the channel's next step cancels the message if it is current, even though its
  // speech has already begun.
  bool hasText = true;
  std::vector<RadioWord> words;
};

// A world whose camera brain the test sets.
class RadioWorld : public World {
public:
  AIBrain *GetCameraOnBrain() const override { return cameraBrain; }
  // A plain pointer that keeps nothing alive: a test that sets it has to put it back to null
  // before its brain goes.
  AIBrain *cameraBrain = nullptr;
};

class RadioChannelTest : public ::testing::Test {
protected:
  // The old globals are read in the initializer list, before the body replaces them, so the
  // destructor can restore exactly what was there.
  RadioChannelTest() : previousWorld(GWorld), previousScene(GSoundScene) {
    Pars().Clear();
    // The classes have to be parsed first: the world looks up its radio channel and speaker while
    // it is built, and VoiceClass below dereferences the entry it finds.
    EXPECT_EQ(Pars().ParseText(RadioConfig, std::strlen(RadioConfig), "config.cpp"), LSOK);
    scene = std::make_unique<SoundScene>();
    GSoundScene = scene.get();
    world = std::make_unique<RadioWorld>();
    GWorld = world.get();
    // The clock is in milliseconds, so every expiry and speech end in the tests counts from 1000.
    // A timeout of 7.5 seconds, for instance, becomes 1000 + 7500 = 8500.
    Glob().time = 1000;
    GSecondVoiceFolder = false;
    voice = new BasicSpeaker(*VoiceClass("VoiceTest"));
    speaker = Speaker(voice, 1.25f);
  }
  ~RadioChannelTest() override {
    // The world goes while GWorld and GSoundScene still point at the test's own objects, so
    // whatever its destructor reaches through them is alive. The scene is destroyed only after the
    // globals have stopped pointing at it.
    world.reset();
    GWorld = previousWorld;
    GSoundScene = previousScene;
    scene.reset();
    Pars().Clear();
    Glob().time = 0;
    GSecondVoiceFolder = false;
  }
  static ParamEntryPtr VoiceClass(const char *name) { return Pars().FindEntry("CfgVoice")->FindEntry(name); }
  // The outer entry is used without a check, so this works only while the class text is loaded.
  // The same holds for VoiceClass.
  static ParamEntryPtr ChannelClass(const char *name) { return Pars().FindEntry("RadioChannels")->FindEntry(name); }
  Ref<TestMessage> Message(const char *name, const char *category = "") {
    Ref<TestMessage> message = new TestMessage(&trace, name);
    message->category = category;
    // The message borrows the fixture's speaker, so neither it nor a channel holding it may
    // outlive the fixture. Tests that need a message without a voice set this to null before
    // Transmit.
    message->speaker = &speaker;
    return message;
  }
  // The cast is unchecked and relies on the recording sound system having made the wave. Null
  // stays null, so callers may cast first and assert afterwards.
  static RecordingWave *Recorded(AbstractWave *wave) { return static_cast<RecordingWave *>(wave); }
  // The names the back end was asked for, in order.
  std::vector<std::string> Requested() const {
    // The list grows over the whole test. A test that cares only about later requests clears
    // sound.system.requests first.
    std::vector<std::string> names;
    for (const auto &request : sound.system.requests) names.push_back(request.name);
    return names;
  }

  banktest::FrameLines lines;
  // Members are destroyed in reverse order, after the destructor's body has run. The recording
  // sound system therefore outlives voice and speaker, which are declared below it.
  RecordingSoundScope sound;
  World *previousWorld;
  SoundScene *previousScene;
  std::unique_ptr<SoundScene> scene;
  std::unique_ptr<RadioWorld> world;
  Ref<BasicSpeaker> voice;
  Speaker speaker;
  std::vector<std::string> trace;
};

TEST_F(RadioChannelTest, AChannelReadsItsClassAndStartsIdle) {
  RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  EXPECT_EQ(channel.GetKind(), 3);
  EXPECT_EQ(channel.GetLevel(), 2);
  EXPECT_STREQ(channel.GetNoise().Data(), "\\noise\\n1");
  EXPECT_STREQ(channel.GetMicOuts().Data(), "micOutsTest");
  EXPECT_FLOAT_EQ(channel._pauseAfterWord, 0.1f);
  EXPECT_FLOAT_EQ(channel._pauseInNumber, 0.2f);
  EXPECT_FLOAT_EQ(channel._pauseAfterNumber, 0.3f);
  EXPECT_FLOAT_EQ(channel._pauseInUnitList, 0.4f);
  EXPECT_FLOAT_EQ(channel._pauseAfterUnitList, 0.5f);
  EXPECT_FALSE(channel.IsSound3D());
  EXPECT_TRUE(RadioChannel(5, ChannelClass("DirectSpeakingChannel")).IsSound3D());
  EXPECT_FALSE(channel.IsAudible());
  EXPECT_TRUE(channel.IsIdle());
  EXPECT_TRUE(channel.IsSilent());
  // The largest 32-bit value means that no end of speech is set: the clock cannot pass it, so an
  // idle channel never cuts anything off.
  EXPECT_EQ(channel._speechEnd, 2147483647);
}

TEST_F(RadioChannelTest, TheWorldBuildsItsGlobalChannelAndItsSpeaker) {
  ASSERT_NE(world->GetRadio(), nullptr);
  EXPECT_EQ(world->GetRadio()->GetKind(), RadioChannel::KindGlobal);
  ASSERT_NE(world->GetSpeaker(), nullptr);
  EXPECT_STREQ(world->GetSpeaker()->_speaker->GetProtocol().Data(), "RadioProtocolTest");
  EXPECT_EQ(world->GetSpeaker()->_pitch, 1.0f);
}

TEST_F(RadioChannelTest, TransmitOrdersByPriorityAndSetsTheExpiry) {
  RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  for (const char *category : {"P5", "P5", "P3", "P1"}) channel.Transmit(Message(category, category));
  Ref<TestMessage> three = Message("new3", "P3"), five = Message("new5", "P5");
  // A new message goes behind the last one of equal or higher priority. The queue is 5, 5, 3, 1,
  // so the 3 lands at index 3. The 5 sent next passes both 3s and lands at index 2, behind the
  // older 5s. Index 0 is still a queued message, because Transmit alone starts nothing.
  channel.Transmit(three);
  EXPECT_EQ(channel.GetQueued()[3].GetRef(), three.GetRef());
  channel.Transmit(five);
  EXPECT_EQ(channel.GetQueued()[2].GetRef(), five.GetRef());

  struct Case {
    const char *category;
    bool withSpeaker;
    int32_t priority, timeout;
  } cases[] = {{"Normal", false, 0, 1001000}, {"Normal", true, 2, 8500}, {"Long", true, 0, 2147483647}};
  for (const Case &row : cases) {
    SCOPED_TRACE(row.category);
    Ref<TestMessage> message = Message("m", row.category);
    if (!row.withSpeaker) message->speaker = nullptr;
    channel.Transmit(message);
    EXPECT_EQ(message->_priority, row.priority);
    EXPECT_EQ(message->_timeOut, row.timeout);
  }
}

TEST_F(RadioChannelTest, QueueOperationsNotifyAsTheyShould) {
  struct Case {
    const char *name;
    // The lambdas capture nothing and so convert to plain function pointers. The message called
    // other is never transmitted: it serves as the unknown message in two rows and as the
    // replacement in two more.
    void (*act)(RadioChannel &, TestMessage *current, TestMessage *queued, TestMessage *other);
    std::vector<std::string> trace;
    const char *report;
  } cases[] = {
      {"cancel current", [](RadioChannel &c, TestMessage *cur, TestMessage *, TestMessage *) { c.Cancel(cur, nullptr); },
       {"current cancel"}, nullptr},
      {"cancel queued", [](RadioChannel &c, TestMessage *, TestMessage *q, TestMessage *) { c.Cancel(q, nullptr); },
       {"queued cancel"}, nullptr},
      {"cancel unknown", [](RadioChannel &c, TestMessage *, TestMessage *, TestMessage *o) { c.Cancel(o, nullptr); },
       {}, "Canceled message never transmitted."},
      {"replace current",
       [](RadioChannel &c, TestMessage *cur, TestMessage *, TestMessage *o) { c.Replace(cur, o); },
       {"current cancel"}, nullptr},
      {"replace queued", [](RadioChannel &c, TestMessage *, TestMessage *q, TestMessage *o) { c.Replace(q, o); },
       {}, nullptr},
      {"replace unknown",
       [](RadioChannel &c, TestMessage *, TestMessage *, TestMessage *o) { c.Replace(o, o); }, {},
       "Replaced message never transmitted."},
      {"cancel all", [](RadioChannel &c, TestMessage *, TestMessage *, TestMessage *) { c.CancelAll(nullptr); },
       {"queued cancel", "current cancel"}, nullptr},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    trace.clear();
    lines.lines.clear();
    // A new channel for each row keeps one operation's leftovers out of the next. Each row starts
    // with one current and one queued message.
    RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    Ref<TestMessage> current = Message("current"), queued = Message("queued"), other = Message("other");
    channel.Transmit(current);
    channel.NextMessage(nullptr);
    ASSERT_EQ(channel.GetActualMessage(), current.GetRef());
    channel.Transmit(queued);
    // Cleared again so that the comparison below sees only the notices of the row's own operation.
    trace.clear();
    row.act(channel, current, queued, other);
    // The whole trace is compared, so order and absence count too. Replacing a queued message
    // gives it no notice, while replacing the current one cancels it. CancelAll notifies the queue
    // before the current message; since cancelling the current one brings up the next at once, the
    // other order would start a message that is about to be cancelled.
    EXPECT_EQ(trace, row.trace);
    if (row.report) {
      EXPECT_TRUE(lines.Has(row.report));
    }
    const std::string name = row.name;
    if (name == "cancel current") {
      EXPECT_EQ(channel.GetActualMessage(), queued.GetRef()) << "the next at once";
    }
    if (name == "cancel queued") {
      EXPECT_EQ(channel.GetQueued().Size(), 0);
    }
    if (name == "cancel unknown") {
      EXPECT_EQ(channel.GetQueued().Size(), 1);
    }
    if (name == "replace current") {
      EXPECT_EQ(channel.GetActualMessage(), other.GetRef());
    }
    if (name == "replace queued") {
      EXPECT_EQ(channel.GetQueued()[0].GetRef(), other.GetRef());
    }
    if (name == "cancel all") {
      EXPECT_TRUE(channel.IsIdle());
    }
  }
}

TEST_F(RadioChannelTest, StoppingAndFinishingTheCurrentMessage) {
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  Ref<Person> person = new Person(nullptr, type, CreateObjectId{1, ObjectId::Vehicle(1)});
  Ref<AIBrain> brain = new AIBrain();
  brain->SetPerson(person);
  person->SetBrain(brain);
  {
    RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    Ref<TestMessage> message = Message("stopped");
    // StopSpeaking is given a brain and acts on the current message that this brain sent, so the
    // sender has to be set before the call.
    message->sender = brain.GetRef();
    channel.Transmit(message);
    channel.NextMessage(nullptr);
    channel.StopSpeaking(brain);
    EXPECT_TRUE(lines.Has("Stop speaking stopped"));
    EXPECT_EQ(channel.GetActualMessage(), nullptr);
    ASSERT_EQ(channel.GetQueued().Size(), 1);
    EXPECT_EQ(channel.GetQueued()[0].GetRef(), message.GetRef()) << "back at the front";
  }
  // A message finished silently still owes its transmission notice, but only once. With
  // _transmitted already set, the trace stays empty.
  for (const bool transmitted : {false, true}) {
    RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    Ref<TestMessage> message = Message("silent");
    channel.Transmit(message);
    channel.NextMessage(nullptr);
    message->_transmitted = transmitted;
    trace.clear();
    channel.FinishCurrentSilently();
    EXPECT_EQ(trace.size(), transmitted ? 0u : 1u);
    EXPECT_EQ(channel.GetActualMessage(), nullptr);
  }
  {
    RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    Ref<TestMessage> message = Message("audible");
    channel.Transmit(message);
    channel.NextMessage(nullptr);
    trace.clear();
    // Only the change from audible to not audible finishes the current message. The channel starts
    // out not audible, so this first call changes nothing; after the true and false below, the
    // message gets its notice with kind 3, the value of KindGroup, and is dropped.
    channel.SetAudible(false);
    EXPECT_EQ(channel.GetActualMessage(), message.GetRef()) << "not audible before: kept";
    channel.SetAudible(true);
    channel.SetAudible(false);
    EXPECT_EQ(trace, (std::vector<std::string>{"audible transmit 3"}));
    EXPECT_EQ(channel.GetActualMessage(), nullptr);
  }
  // Person and brain refer to each other. Both links are undone here so that neither points at the
  // other when the local references let go.
  brain->SetPerson(nullptr);
  person->SetBrain(nullptr);
}

TEST_F(RadioChannelTest, TheStepCancelsSpeaksThroughAndPicksTheNextMessage) {
  RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  channel.SetAudible(true);
  // A message that cannot be spoken any more is cancelled with its waves.
  Ref<TestMessage> mute = Message("mute");
  mute->words = {{"hello", 0}};
  // The text has to be missing before the step, not before NextMessage: the speech wave must exist
  // for the test to see that the cancel terminates it.
  mute->hasText = false;
  channel.Transmit(mute);
  channel.NextMessage(nullptr);
  ASSERT_NE(channel.GetSpeechWave(), nullptr);
  RecordingWave *speech = Recorded(channel.GetSpeechWave());
  trace.clear();
  channel.Simulate(0.1f, nullptr);
  EXPECT_EQ(trace.front(), "mute cancel");
  EXPECT_TRUE(speech->terminated);
  EXPECT_EQ(channel.GetSpeechWave(), nullptr);

  // A playing speech wave holds the step until _speechEnd.
  Ref<TestMessage> spoken = Message("spoken");
  spoken->words = {{"hello", 0}};
  channel.Transmit(spoken);
  channel.NextMessage(nullptr);
  speech = Recorded(channel.GetSpeechWave());
  ASSERT_NE(speech, nullptr);
  channel.Simulate(0.1f, nullptr);
  EXPECT_EQ(channel.GetSpeechWave(), speech) << "still speaking";
  // Reaching _speechEnd exactly is enough. The recorded wave never reports its own end here, so
  // the clock alone makes the step terminate it.
  Glob().time = channel._speechEnd;
  sound.system.requests.clear();
  channel.Simulate(0.1f, nullptr);
  EXPECT_TRUE(speech->terminated) << "cut off although it plays";
  ASSERT_NE(channel.GetNoiseWave(), nullptr);
  // Only the folder is compared, as any of the four entries of the array will do. The leading
  // backslash written in the class text is gone by the time the sound system is asked.
  EXPECT_EQ(Requested().back().substr(0, 4), "mic\\") << "the microphone sound of micOutsTest";

  // Not audible: no microphone sound.
  RadioChannel quiet(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  Ref<TestMessage> unheard = Message("unheard");
  unheard->words = {{"hello", 0}};
  quiet.Transmit(unheard);
  quiet.NextMessage(nullptr);
  Glob().time = quiet._speechEnd;
  quiet.Simulate(0.1f, nullptr);
  EXPECT_EQ(quiet.GetNoiseWave(), nullptr);

  // The microphone sound plays after a sentence that no message holds:
  // not silent, but idle.
  RadioChannel free(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  free.SetAudible(true);
  // No message is transmitted, so IsIdle, which looks at messages, stays true throughout, while
  // IsSilent also takes the playing waves into account.
  free.SayWord(nullptr, speaker, "hello", 0, true);
  Glob().time = free._speechEnd;
  free.Simulate(0.1f, nullptr);
  ASSERT_NE(free.GetNoiseWave(), nullptr);
  EXPECT_FALSE(free.IsSilent());
  EXPECT_TRUE(free.IsIdle());

  // The pause counts down; the owner's next message comes on the third
  // 0.2 s step.
  class OwnerChannel : public RadioChannel {
  public:
    using RadioChannel::RadioChannel;
    // Simulate reaches NextMessage through the virtual call, so this override sees both when the
    // step asks for a message and which owner it passes on.
    void NextMessage(AIBrain *owner) override {
      owners.push_back(owner);
      RadioChannel::NextMessage(owner);
    }
    std::vector<AIBrain *> owners;
  } paused(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  Ref<AIBrain> owner = new AIBrain();
  // The steps leave about 0.3, then 0.1, then less than zero, and only the third lets the queue
  // move.
  paused._pauseLeft = 0.5f;
  Ref<TestMessage> next = Message("next");
  paused.Transmit(next);
  paused.Simulate(0.2f, owner);
  paused.Simulate(0.2f, owner);
  EXPECT_TRUE(paused.owners.empty());
  paused.Simulate(0.2f, owner);
  EXPECT_EQ(paused.owners, std::vector<AIBrain *>{owner.GetRef()});
  EXPECT_EQ(paused.GetActualMessage(), next.GetRef());
}

TEST_F(RadioChannelTest, WordsPlayAsChainedWavesAndReportTheirStart) {
  RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  channel.SetAudible(true);
  Ref<TestMessage> message = Message("words");
  channel.Transmit(message);
  channel.NextMessage(nullptr);
  trace.clear();
  sound.system.requests.clear();
  channel.SayWord(nullptr, speaker, "hello", 0.3f, true);
  // Until the first word starts, the end is a provisional limit of 120 seconds: 1000 + 120000. The
  // start callback replaces it with one based on the wave's length.
  EXPECT_EQ(channel._speechEnd, 121000);
  RecordingWave *first = Recorded(channel.GetSpeechWave());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Last("SetRadioEffect"), std::vector<float>{1});
  ASSERT_NE(channel.GetNoiseWave(), nullptr);
  EXPECT_EQ(Recorded(channel.GetNoiseWave())->Last("Repeat"), std::vector<float>{1000});
  // With a pause of 0.3 s, SayWord makes the pause wave last, so it is the newest wave. It is
  // queued after the word, not mixed into it.
  RecordingWave *pause = sound.system.Last();
  EXPECT_FLOAT_EQ(pause->pauseLength, 0.3f);
  EXPECT_EQ(pause->queuedAfter, first);

  const size_t made = sound.system.created.size();
  channel.SayWord(nullptr, speaker, "hello", 0.01f, false);
  ASSERT_EQ(sound.system.created.size(), made + 1) << "no pause wave for 0.01 s";
  RecordingWave *second = sound.system.Last();
  EXPECT_EQ(second->queuedAfter, first);

  // The first word starts: one transmission notice with the kind, and the
  // end of the sentence from the wave's length.
  first->length = 0.75f;
  // The second call for the same wave checks that the transmission notice is not repeated. The end
  // of speech, in contrast, is set anew at every start, as the values below show.
  first->NotifyPlayStarted();
  first->NotifyPlayStarted();
  second->NotifyPlayStarted();
  EXPECT_EQ(trace, (std::vector<std::string>{"words transmit 3"}));
  EXPECT_EQ(channel._speechEnd, 1000 + 0 + 10000) << "the second word's length is 0";
  first->NotifyPlayStarted();
  // Twice the wave's length plus 10 seconds is added to the clock: 1000 + 2 * 750 + 10000 = 12500.
  // With length 0 the same sum gave 11000 above.
  EXPECT_EQ(channel._speechEnd, 12500);

  // Not audible: volume 0, no noise, still notified.
  RadioChannel quiet(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
  Ref<TestMessage> unheard = Message("unheard");
  quiet.Transmit(unheard);
  quiet.NextMessage(nullptr);
  trace.clear();
  quiet.SayWord(nullptr, speaker, "hello", 0, true);
  RecordingWave *silent = Recorded(quiet.GetSpeechWave());
  ASSERT_NE(silent, nullptr);
  // The unheard word still gets a wave, at volume 0, because its start is what triggers the
  // transmission notice.
  EXPECT_EQ(silent->volume, 0.0f);
  EXPECT_EQ(quiet.GetNoiseWave(), nullptr);
  silent->NotifyPlayStarted();
  EXPECT_EQ(trace, (std::vector<std::string>{"unheard transmit 3"}));
}

TEST_F(RadioChannelTest, DirectSpeechAndTheCameraUnitsWordsHaveNoNoise) {
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  Ref<Person> person = new Person(nullptr, type, CreateObjectId{1, ObjectId::Vehicle(1)});
  Ref<AIBrain> brain = new AIBrain();
  brain->SetPerson(person);
  person->SetBrain(brain);
  {
    RadioChannel direct(RadioChannel::KindDirect, ChannelClass("DirectSpeakingChannel"));
    direct.SetAudible(true);
    direct.SayWord(person, speaker, "hello", 0, true);
    RecordingWave *wave = Recorded(direct.GetSpeechWave());
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(wave->positional) << "said at the sender";
    EXPECT_FALSE(wave->Has("SetRadioEffect"));
    EXPECT_EQ(direct.GetNoiseWave(), nullptr);
    EXPECT_EQ(person->GetSpeakingWave(), wave);
  }
  {
    // When the sender is the unit the camera is on, a group word stays a plain radio sound, but
    // without the radio effect or the noise.
    world->cameraBrain = brain;
    RadioChannel group(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    group.SetAudible(true);
    group.SayWord(person, speaker, "hello", 0, true);
    RecordingWave *wave = Recorded(group.GetSpeechWave());
    ASSERT_NE(wave, nullptr);
    EXPECT_FALSE(wave->positional) << "a radio sound";
    EXPECT_FALSE(wave->Has("SetRadioEffect"));
    EXPECT_EQ(group.GetNoiseWave(), nullptr);
    // Left set, the person would still count as the camera's unit in the next block, which needs
    // an ordinary sender. The world must also not keep a pointer to a brain local to this test.
    world->cameraBrain = nullptr;
  }
  {
    // A living sender gets a positional copy; louder than the radio word it
    // takes its place.
    for (const float speechLoudness : {0.5f, 1.0f}) {
      SCOPED_TRACE(speechLoudness);
      // The copy counts as louder only by a margin of a tenth, with its own loudness taken as 1.
      // Against 0.5 the test is 1 > 0.55, so the copy wins; against 1 it is 1 > 1.1, so the radio
      // word stays.
      const bool louder = 1.0f > 1.1f * speechLoudness;
      RadioChannel group(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
      group.SetAudible(true);
      // The round with 0.5 leaves its copy on the person. Without this reset, the round with 1.0
      // could not show that a rejected copy is not stored.
      person->SetDirectSpeechWave(nullptr);
      group.SayWord(person, speaker, "hello", 0, true);
      RecordingWave *speech = Recorded(group.GetSpeechWave());
      ASSERT_NE(speech, nullptr);
      speech->loudness = speechLoudness;
      // SayWord has already set the volume once. Clearing the calls makes a recorded SetVolume
      // mean that the start callback muted the radio word.
      speech->ClearCalls();
      const size_t made = sound.system.created.size();
      speech->NotifyPlayStarted();
      ASSERT_EQ(sound.system.created.size(), made + 1);
      RecordingWave *copy = sound.system.Last();
      EXPECT_TRUE(copy->positional);
      EXPECT_EQ(copy->Last("SetMaxDistance"), std::vector<float>{60});
      EXPECT_FLOAT_EQ(copy->Last("SetVolume")[0], 0.5f);
      EXPECT_EQ(copy->Last("SetSpeechKind"), std::vector<float>{0});
      if (louder) {
        EXPECT_EQ(speech->Last("SetVolume")[0], 0.0f) << "the radio word is muted";
        EXPECT_TRUE(copy->Has("Play"));
        EXPECT_EQ(person->GetDirectSpeechWave(), copy);
      } else {
        EXPECT_FALSE(speech->Has("SetVolume"));
        EXPECT_TRUE(copy->terminated);
        EXPECT_EQ(person->GetDirectSpeechWave(), nullptr);
      }
    }
  }
  person->SetDirectSpeechWave(nullptr);
  person->SetSpeakingWave(nullptr);
  brain->SetPerson(nullptr);
  person->SetBrain(nullptr);
}

TEST_F(RadioChannelTest, AVoiceFindsTheFileOfEachWord) {
  EXPECT_EQ(voice->GetDirectories().Size(), 2);
  // A directory with a leading backslash counts from the root and only loses the backslash; one
  // without it is put under voice\.
  EXPECT_STREQ(voice->GetDirectories()[0].Data(), "sounds\\v1\\");
  EXPECT_STREQ(voice->GetDirectories()[1].Data(), "voice\\v2\\");
  Ref<BasicSpeaker> one = new BasicSpeaker(*VoiceClass("VoiceOne"));
  Ref<BasicSpeaker> none = new BasicSpeaker(*VoiceClass("VoiceNone"));
  struct Case {
    BasicSpeaker *voice;
    bool second;
    const char *word, *file;
  } cases[] = {
      {voice, false, "hello", "sounds\\v1\\hello1.wss"},
      {voice, true, "hello", "voice\\v2\\hello1.wss"},
      {voice, false, "\\fx\\beep.wss", "fx\\beep.wss"},
      {voice, false, "nope", ""},
      {voice, false, "empty", ""},
      {voice, false, "up", ""},
      {voice, false, "drive", ""},
      {voice, false, "\\..\\outside", ""},
      {voice, false, "", ""},
      {one, true, "hello", "voice\\only\\hello1.wss"},
      {none, true, "hello", "hello1.wss"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.word);
    GSecondVoiceFolder = row.second;
    lines.lines.clear();
    // An RString without text may hand back a null pointer, which EXPECT_STREQ treats as different
    // from "". The conditional makes both count as empty.
    EXPECT_STREQ(row.voice->WordFile(row.word).Data() ? row.voice->WordFile(row.word).Data() : "", row.file);
  }
  GSecondVoiceFolder = false;
  lines.lines.clear();
  EXPECT_EQ(voice->Say(nullptr, "nope", 1, false), nullptr);
  EXPECT_TRUE(lines.Has("Missing word nope"));
}

TEST_F(RadioChannelTest, AVoiceSaysAtItsSenderOrOverTheRadio) {
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  Ref<Person> person = new Person(nullptr, type, CreateObjectId{1, ObjectId::Vehicle(1)});
  // With a sender, the word is positional at half volume with a limited distance, and the person
  // remembers the wave. Without one, it is a plain sound at full volume. The pitch is passed on as
  // the second argument of SetVolume.
  Ref<AbstractWave> at = voice->Say(person, "hello", 1.25f, false);
  ASSERT_NE(at, nullptr);
  RecordingWave *positional = Recorded(at);
  EXPECT_TRUE(positional->positional);
  EXPECT_EQ(positional->Last("SetVolume")[0], 0.5f);
  EXPECT_EQ(positional->Last("SetVolume")[1], 1.25f);
  EXPECT_EQ(positional->Last("SetMaxDistance"), std::vector<float>{60});
  EXPECT_EQ(positional->Last("SetSpeechKind"), std::vector<float>{0});
  EXPECT_EQ(person->GetSpeakingWave(), positional);
  Ref<AbstractWave> radio = voice->Say(nullptr, "hello", 1.25f, true);
  ASSERT_NE(radio, nullptr);
  RecordingWave *plain = Recorded(radio);
  EXPECT_FALSE(plain->positional);
  EXPECT_EQ(plain->Last("SetVolume")[0], 1.0f);
  EXPECT_EQ(plain->Last("SetSpeechKind"), std::vector<float>{1});
  EXPECT_EQ(plain->Last("Repeat"), std::vector<float>{1000});
  person->SetSpeakingWave(nullptr);
}

TEST_F(RadioChannelTest, PickVoiceSoundKeepsItsIndexInTheArray) {
  struct Case {
    const char *name;
    float r;
    const char *expected;
  } cases[] = {{"micOutsTest", 0.3f, "\\mic\\b"}, {"micOutsTest", 0.99f, "\\mic\\d"},
               {"micOutsTest", 0.5f, "\\mic\\c"}, {"micOutsTest", 0.0f, "\\mic\\a"},
               {"missing", 0.5f, ""},            {"notArray", 0.5f, ""}};
  for (const Case &row : cases) {
    SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.r));
    const RString picked = PickVoiceSoundAt(row.name, row.r);
    EXPECT_STREQ(picked.Data() ? picked.Data() : "", row.expected);
  }
}

TEST_F(RadioChannelTest, TheChannelSavesItsMessagesInBothForms) {
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    RadioChannel channel(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    channel.SetAudible(true);
    Ref<TestMessage> current = Message("current"), first = Message("first"), second = Message("second");
    channel.Transmit(current);
    channel.NextMessage(nullptr);
    channel.Transmit(first);
    channel.Transmit(second);
    ParamArchiveSave save(1);
    ASSERT_EQ(channel.Serialize(save), LSOK);
    QOStrStream out;
    ASSERT_TRUE(save.SaveStream(out, binary));
    // The size is passed along because the binary form may contain zero bytes, at which a plain C
    // string would end.
    std::string data(out.Data(), out.DataSize());
    if (!binary) {
      // A name that is not found gives npos, the largest size_t, so the order checks below also
      // fail when "audible" or "actualMsg" is absent. Only the queue needs a check of its own.
      const size_t audible = data.find("audible=1;"), actual = data.find("class actualMsg"),
                   queue = data.find("class messageQueue");
      ASSERT_NE(queue, std::string::npos) << data;
      EXPECT_LT(audible, actual);
      EXPECT_LT(actual, queue);
      // The current message is saved apart from the queue, so three transmitted messages give a
      // count of 2, with Item1 as the last.
      EXPECT_NE(data.find("items=2;"), std::string::npos);
      EXPECT_NE(data.find("class Item1"), std::string::npos);
    }
    // Loading runs Serialize twice over the same archive, the second time with the pass set to 2.
    // An error in the first pass is returned at once, and the second is not run.
    auto load = [&](const std::string &text, RadioChannel &into) {
      QIStrStream in(text.data(), uint32_t(text.size()));
      ParamArchiveLoad ar(in, nullptr, binary);
      EXPECT_TRUE(ar.IsLoaded());
      if (LSError result = into.Serialize(ar); result != LSOK) return result;
      ar.SetPass(2);
      return into.Serialize(ar);
    };
    RadioChannel loaded(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    ASSERT_EQ(load(data, loaded), LSOK);
    EXPECT_TRUE(loaded.IsAudible());
    ASSERT_NE(loaded.GetActualMessage(), nullptr);
    EXPECT_EQ(loaded.GetActualMessage()->GetType(), RadioMessageClear::Type);
    ASSERT_EQ(loaded.GetQueued().Size(), 2);
    EXPECT_NE(dynamic_cast<RadioMessageClear *>(loaded.GetQueued()[1].GetRef()), nullptr);
    // The cases below edit the saved text by hand, which works only with the text form.
    if (binary) continue;

    // A queued message of a class the factory cannot make is dropped.
    const size_t type = data.rfind("type=\"CLEAR\";");
    std::string unknown = data;
    unknown.replace(type, std::strlen("type=\"CLEAR\";"), "type=\"Unknown\";");
    RadioChannel dropped(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    ASSERT_EQ(load(unknown, dropped), LSOK);
    EXPECT_EQ(dropped.GetQueued().Size(), 1);

    // A missing count fails with its statement.
    std::string noItems = data;
    noItems.replace(noItems.find("items=2;"), std::strlen("items=2;"), "");
    lines.lines.clear();
    RadioChannel failed(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    EXPECT_NE(load(noItems, failed), LSOK);
    // The failure is reported with the text of the statement that failed, so this string has to
    // change together with that statement in the channel's code.
    EXPECT_TRUE(lines.Has("arCls.Serialize(\"items\", n, minVersion)"));

    // No current message: no "actualMsg".
    RadioChannel idle(RadioChannel::KindGroup, ChannelClass("GroupChannel"));
    ParamArchiveSave idleSave(1);
    ASSERT_EQ(idle.Serialize(idleSave), LSOK);
    QOStrStream idleOut;
    ASSERT_TRUE(idleSave.SaveStream(idleOut, false));
    EXPECT_EQ(std::string(idleOut.Data(), idleOut.DataSize()).find("actualMsg"), std::string::npos);
  }
}

} // namespace radiochanneltest

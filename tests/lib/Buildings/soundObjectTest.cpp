// Spoken and attached sounds: the sound finder, the wait for a speaker's
// other speech, the waves opened at or without a source, the lip start, the
// titles at their times and distances, the end of the sound, and the entity
// that carries it.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/soundObject.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Ui/missionResources.hpp"
#include "tests/lib/Buildings/soundFixtures.hpp"

namespace soundobjecttest {

// Runs sound objects by hand, one Simulate call per frame, over these classes and a recording
// audio back end. The constructor takes the source and reads the titles, unless the sound has to
// wait for its speaker. Simulate then ends the waiting, opens the wave, starts the lips, shows due
// titles and returns false once nothing is left. The tests steer this through the wave's ready and
// finished flags, the global clock, the subtitles switch and the source's state. The speaking list
// and the world's title effect are shared between sounds, so the order in which sounds are made
// and simulated matters.
constexpr const char *SoundObjectConfig = R"(
class CfgSounds {
  class hello { sound[] = {"voice\hello.wss", 0.5, 1.5}; titles[] = {0, "Hello", {3, 2}, "again"}; };
  class bye { sound[] = {"voice\bye.wss", 1, 1}; titles[] = {}; };
  class styled {
    sound[] = {"", 1, 1};
    forceTitles = 1;
    titlesFont = "fontA";
    titlesSize = 0.04;
    titlesStructured = 1;
    titles[] = {1, "Styled", 2, ""};
  };
  class odd { sound[] = {"", 1, 1}; titles[] = {1, "a", 2}; };
  class malformed { sound[] = {"", 1, 1}; titles[] = {"x", "a", {1}, "b", {1, 2, 3}, "c", 2, "d"}; };
  class never { sound[] = {"", 1, 1}; titles[] = {1e10, "never"}; };
};
)";

// A brain that may be talking on a radio channel.
class SoundTestBrain : public AIBrain {
public:
  // The channel passed in is ignored. The cast is needed because the method is const but returns a
  // pointer to a channel that may be changed.
  RadioChannel *GetSpeakingChannel(const RadioChannel *) const override {
    return onRadio ? const_cast<RadioChannel *>(&channel) : nullptr;
  }
  bool onRadio = false;
  RadioChannel channel;
};

// A person whose face can speak a file or not.
class SoundTestPerson : public Person {
public:
  using Person::Person;
  // The file name is ignored: the flag answers for any sound.
  bool CanSpeak(const RString &) const override { return speaks; }
  bool speaks = true;
};

class SoundObjectTest : public soundtest::SoundSourceTest {
protected:
  // The base constructor has already set up an empty configuration, so Use replaces it and makes a
  // new sound scene over the classes above.
  SoundObjectTest() : type(new EntityAITypePlain(ParamEntryPtr())) { Use(SoundObjectConfig); }

  // A person at the position, with a brain when asked.
  Ref<SoundTestPerson> NewPerson(const Vector3P &position, SoundTestBrain *brain = nullptr) {
    Ref<SoundTestPerson> person = new SoundTestPerson(nullptr, type, CreateObjectId{});
    person->SetPosition(position);
    // The link goes both ways: the sound finds its speaker through the person, and the brain knows
    // whose it is. Without a brain the person has no speaker to wait for.
    if (brain) {
      person->SetBrain(brain);
      brain->SetPerson(person);
    }
    return person;
  }
  // A null wave stays null through the cast, so tests can check the result directly.
  RecordingWave *Wave(const SoundObject &object) { return Recorded(object.GetWave()); }
  TitleEffect *Shown() const { return world.GetTitleEffect(); }

  Ref<EntityAIType> type;
};

TEST_F(SoundObjectTest, TheFinderReadsClassesAndDropsAnAtSign) {
  SoundPars pars;
  // The class is written "hello", so the lookup does not depend on case.
  ASSERT_TRUE(FindSound("Hello", pars));
  EXPECT_STREQ(pars.name.Data(), "voice\\hello.wss");
  EXPECT_FLOAT_EQ(pars.vol, 0.5f);
  EXPECT_FLOAT_EQ(pars.freq, 1.5f);

  // An at sign is dropped: the same class, never a file named directly.
  ASSERT_TRUE(FindSound("@Hello", pars));
  EXPECT_STREQ(pars.name.Data(), "voice\\hello.wss");
  for (const char *name : {"@..\\x.wss", "@/x.wss", "@X:\\x.wss", "@", "missing"}) {
    // The lines are cleared for each name, so the count of 1 below belongs to this lookup alone.
    lines.lines.clear();
    EXPECT_FALSE(FindSound(name, pars)) << name;
    // On the first pass pars still holds the file of the lookup before, so an empty name shows
    // that a failed lookup clears it.
    EXPECT_TRUE(pars.name.IsEmpty()) << name;
    // The warning names the sound without its at sign: "@/x.wss" is reported as "/x.wss", and "@"
    // as an empty name.
    EXPECT_EQ(lines.Count(std::string("warning: Sound ") + (name[0] == '@' ? name + 1 : name) + " not found"), 1)
        << name;
  }
}

TEST_F(SoundObjectTest, ASpeakersSecondSpeechWaitsForTheFirstAndForTheRadio) {
  world.SetSpeechOrder(true);
  SoundTestBrain *brain = new SoundTestBrain();
  Ref<SoundTestPerson> person = NewPerson(Vector3P(100, 20, -290), brain);
  // Making the sound enters it in the speaking list, so the order of these two lines decides who
  // speaks first.
  Ref<SoundObject> first = new SoundObject("hello", person, true, false, 100, 1, nullptr);
  Ref<SoundObject> second = new SoundObject("bye", person, true, false, 100, 1, nullptr);
  EXPECT_EQ(first->GetSpeaker(), brain);
  EXPECT_TRUE(first->IsWaitingForSpeaker());
  EXPECT_TRUE(first->GetTitles().Size() == 0) << "titles wait for the speech";
  const AutoArray<LLink<SoundObject>> &list = SpeakingList();
  ASSERT_GE(list.Size(), 2);
  // Positions are counted from the end, because the list is global and may hold older entries.
  EXPECT_EQ(list[list.Size() - 2].GetLink(), first.GetRef());
  EXPECT_EQ(list[list.Size() - 1].GetLink(), second.GetRef());

  // Nothing is ahead of the first sound, so one frame ends its waiting, reads both titles and
  // opens the wave.
  EXPECT_TRUE(first->Simulate(person, 0.1f, 0));
  EXPECT_FALSE(first->IsWaitingForSpeaker());
  EXPECT_EQ(first->GetTitles().Size(), 2);
  ASSERT_NE(first->GetWave(), nullptr);
  EXPECT_STREQ(first->GetWave()->Name().Data(), "voice\\hello.wss");

  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(second->Simulate(person, 0.1f, 0));
    EXPECT_TRUE(second->IsWaitingForSpeaker());
    EXPECT_EQ(second->GetWave(), nullptr);
  }
  // One request so far, the first sound's: waiting must not open a wave and hold it back.
  EXPECT_EQ(sound.system.requests.size(), 1u);

  // The first speech ends; the unit now talks on the radio.
  Wave(*first)->finished = true;
  // This frame lets the first sound notice that its wave has finished. Freeing it then empties its
  // link in the speaking list, so only the radio can still hold the second one back.
  first->Simulate(person, 0.1f, 0);
  first.Free();
  brain->onRadio = true;
  EXPECT_TRUE(second->Simulate(person, 0.1f, 0));
  EXPECT_TRUE(second->IsWaitingForSpeaker());
  brain->onRadio = false;
  EXPECT_TRUE(second->Simulate(person, 0.1f, 0));
  EXPECT_FALSE(second->IsWaitingForSpeaker());
  ASSERT_NE(second->GetWave(), nullptr);
  EXPECT_STREQ(second->GetWave()->Name().Data(), "voice\\bye.wss");

  // Without the speech order nobody waits.
  world.SetSpeechOrder(false);
  // The second sound still has its unfinished wave, yet the third starts in its first frame: with
  // the order off, the list does not hold it back.
  Ref<SoundObject> third = new SoundObject("bye", person, true, false, 100, 1, nullptr);
  EXPECT_TRUE(third->Simulate(person, 0.1f, 0));
  EXPECT_FALSE(third->IsWaitingForSpeaker());
}

TEST_F(SoundObjectTest, TheWaveOpensAtTheSourceOrWithoutOneIn2D) {
  // The first three fields are the input, the last two the result expected. In the last case the
  // source is given but the sound is not positional, so it must open in 2D like one without a
  // source.
  struct Case {
    bool withSource, positional, repeat;
    bool opensPositional, playsOnce;
  } cases[] = {
      {true, true, true, true, false},   // OpenPositional
      {true, true, false, true, true},   // OpenAndPlay
      {false, true, true, false, false}, // Open2D
      {false, false, false, false, true}, // OpenAndPlayOnce2D
      {true, false, false, false, true},  // a source without a position
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.withSource << c.positional << c.repeat);
    Ref<SoundTestPerson> person = NewPerson(Vector3P(10, 0, 20));
    Object *source = c.withSource ? person.GetRef() : nullptr;
    Ref<SoundObject> object = new SoundObject("bye", source, c.positional, c.repeat, 0, 1, nullptr);
    // Requests of the case before are dropped, so that index 0 is this case's wave.
    sound.system.requests.clear();
    ASSERT_TRUE(object->Simulate(source, 0.1f, 0));
    ASSERT_EQ(sound.system.requests.size(), 1u);
    EXPECT_EQ(sound.system.requests[0].positional, c.opensPositional);
    EXPECT_FALSE(sound.system.requests[0].plain) << "accommodated";
    RecordingWave *wave = Wave(*object);
    ASSERT_NE(wave, nullptr);
    // The Repeat call is expected exactly on the waves that play once; those opened to repeat get
    // none.
    EXPECT_EQ(wave->Has("Repeat"), c.playsOnce);
    if (!c.opensPositional) continue;
    // The wave follows its source.
    person->SetPosition(Vector3P(30, 0, 40));
    // Calls made while opening are cleared, so the single SetPosition counted below comes from the
    // next frame.
    wave->ClearCalls();
    object->Simulate(source, 0.1f, 0);
    ASSERT_EQ(wave->Count("SetPosition"), 1);
    EXPECT_FLOAT_EQ(wave->Last("SetPosition")[0], 30);
    EXPECT_FLOAT_EQ(wave->Last("SetPosition")[6], 0) << "not immediate";
  }
}

TEST_F(SoundObjectTest, TheLipsStartOnceWhenTheFaceCanSpeakAndTheWaveIsReady) {
  // Ready at once: the lips start with the wave, which plays.
  Ref<SoundTestPerson> person = NewPerson(Vector3P(10, 0, 20));
  Ref<SoundObject> object = new SoundObject("bye", person, true, false, 0, 1, nullptr);
  object->Simulate(person, 0.1f, 0);
  RecordingWave *wave = Wave(*object);
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(person->GetLipWave(), wave);
  EXPECT_EQ(wave->Count("Play"), 1);
  object->Simulate(person, 0.1f, 0);
  EXPECT_EQ(wave->Count("Play"), 1) << "only once";

  // A wave not yet ready is held stopped until it is.
  sound.system.wavesReady = false;
  Ref<SoundTestPerson> later = NewPerson(Vector3P(10, 0, 20));
  Ref<SoundObject> waiting = new SoundObject("bye", later, true, false, 0, 1, nullptr);
  waiting->Simulate(later, 0.1f, 0);
  RecordingWave *held = Wave(*waiting);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->Count("Play"), 0);
  EXPECT_GE(held->Count("Stop"), 1);
  EXPECT_EQ(later->GetLipWave(), nullptr);
  held->ready = true;
  waiting->Simulate(later, 0.1f, 0);
  EXPECT_EQ(held->Count("Play"), 1);
  EXPECT_EQ(later->GetLipWave(), held);

  // A face that cannot speak the file keeps its wave stopped.
  sound.system.wavesReady = true;
  Ref<SoundTestPerson> mute = NewPerson(Vector3P(10, 0, 20));
  mute->speaks = false;
  Ref<SoundObject> unspoken = new SoundObject("bye", mute, true, false, 0, 1, nullptr);
  // Three frames and at least three stops: the wave is held again in every frame, not just when it
  // opens.
  for (int i = 0; i < 3; ++i) unspoken->Simulate(mute, 0.1f, 0);
  ASSERT_NE(Wave(*unspoken), nullptr);
  EXPECT_EQ(Wave(*unspoken)->Count("Play"), 0);
  EXPECT_GE(Wave(*unspoken)->Count("Stop"), 3);
  EXPECT_EQ(mute->GetLipWave(), nullptr);
}

TEST_F(SoundObjectTest, TitlesShowAtTheirTimesWithinTheTitleDistance) {
  // The camera of the scene double stands at (100, 20, -300).
  Ref<SoundTestPerson> near = NewPerson(Vector3P(100, 20, -250));
  Ref<SoundObject> hello = new SoundObject("hello", near, true, false, 100, 1.5f, nullptr);
  ASSERT_EQ(hello->GetTitles().Size(), 2);
  // The entry {3, 2} means 3 s and factor 2. The clock was 0 at the creation, so the start is 3000
  // ms.
  EXPECT_EQ(hello->GetTitles()[1].start, 3000);
  EXPECT_FLOAT_EQ(hello->GetTitles()[1].factor, 2);
  EXPECT_TRUE(hello->Simulate(near, 0.1f, 0));
  ASSERT_NE(Shown(), nullptr);
  EXPECT_STREQ(Shown()->GetName().Data(), "Hello");
  EXPECT_EQ(Shown()->GetType(), TitPlainDown);
  TitleEffect *first = Shown();

  // The clock goes to 2900 ms, where nothing changes, then to 3000, so a title is due at exactly
  // its start time.
  Advance(2.9f);
  hello->Simulate(near, 0.1f, 0);
  EXPECT_EQ(Shown(), first);
  Advance(0.1f);
  hello->Simulate(near, 0.1f, 0);
  ASSERT_NE(Shown(), first);
  EXPECT_STREQ(Shown()->GetName().Data(), "again");
  // Factor 2 times the title speed 1.5 given to the constructor.
  EXPECT_FLOAT_EQ(Shown()->GetSpeed(), 3.0f) << "the factor times the title speed";
  EXPECT_EQ(hello->GetNextTitle(), 2);

  // Out of the distance a title is skipped, not postponed.
  world.SetTitleEffect(nullptr);
  Glob().time = 0;
  // This person is 300 m from the camera, three times the title distance of 100; the first one
  // stood at 50 m.
  Ref<SoundTestPerson> far = NewPerson(Vector3P(100, 20, 0));
  Ref<SoundObject> distant = new SoundObject("hello", far, true, false, 100, 1, nullptr);
  distant->Simulate(far, 0.1f, 0);
  EXPECT_EQ(Shown(), nullptr);
  // The counter moves on although nothing was shown. That is why coming within 10 m at the same
  // time, as below, does not bring the title back.
  EXPECT_EQ(distant->GetNextTitle(), 1);
  far->SetPosition(Vector3P(100, 20, -290));
  distant->Simulate(far, 0.1f, 0);
  EXPECT_EQ(Shown(), nullptr);

  // The style of the class; an empty text shows nothing.
  Ref<SoundObject> styled = new SoundObject("styled", nullptr, false, false, 100, -1, nullptr);
  Advance(1);
  styled->Simulate(nullptr, 0.1f, 0);
  ASSERT_NE(Shown(), nullptr);
  EXPECT_STREQ(Shown()->GetName().Data(), "Styled");
  EXPECT_STREQ(Shown()->GetFont().Data(), "fontA");
  EXPECT_FLOAT_EQ(Shown()->GetSize(), 0.04f);
  EXPECT_TRUE(Shown()->IsStructured());
  TitleEffect *styledTitle = Shown();
  Advance(1);
  // The class has no sound file and the second title, due at 2 s, has an empty text. It is used up
  // without replacing the title on the screen, and the sound is over.
  EXPECT_FALSE(styled->Simulate(nullptr, 0.1f, 0)) << "nothing left to do";
  EXPECT_EQ(Shown(), styledTitle);
}

TEST_F(SoundObjectTest, MalformedTitlesAreSkippedAndFarTimesNeverCome) {
  struct Case {
    const char *name;
    std::vector<std::string> texts;
  } cases[] = {{"odd", {"a"}}, {"malformed", {"d"}}, {"never", {"never"}}};
  // Titles are read as pairs of time and text. In "odd" the last time has no text and is dropped.
  // In "malformed" a string, a list of one and a list of three are no valid times, so their texts
  // go too, and only the pair 2 and "d" remains.
  for (const Case &c : cases) {
    Ref<SoundObject> object = new SoundObject(c.name, nullptr, false, false, 0, 1, nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < object->GetTitles().Size(); ++i) texts.push_back(object->GetTitles()[i].text.Data());
    EXPECT_EQ(texts, c.texts) << c.name;
  }
  Ref<SoundObject> never = new SoundObject("never", nullptr, false, false, 0, 1, nullptr);
  EXPECT_EQ(never->GetTitles()[0].start, INT32_MAX);
  // Clock and start are now equal, yet the title must not show: INT32_MAX stands for a time that
  // does not come. The title stays pending, so Simulate keeps returning true.
  Glob().time = INT32_MAX;
  EXPECT_TRUE(never->Simulate(nullptr, 0.1f, 0));
  EXPECT_EQ(Shown(), nullptr);
  EXPECT_EQ(never->GetNextTitle(), 0);

  // The start is now plus the seconds in milliseconds, rounded and limited to the range of
  // int32_t. 1000 + 1.5 gives 1002; 2000000000 + 1000000000 does not fit and gives INT32_MAX. Not
  // a number also gives INT32_MAX, so such a title does not appear.
  struct Time {
    int32_t now;
    float seconds;
    int32_t start;
  } times[] = {{0, 3, 3000},
               {1000, 0.0015f, 1002},
               {0, 1e10f, INT32_MAX},
               {0, -1e10f, INT32_MIN},
               {2000000000, 1e6f, INT32_MAX},
               {0, std::numeric_limits<float>::infinity(), INT32_MAX},
               {0, -std::numeric_limits<float>::infinity(), INT32_MIN},
               {5, std::numeric_limits<float>::quiet_NaN(), INT32_MAX}};
  for (const Time &t : times) EXPECT_EQ(TitleStartTime(t.now, t.seconds), t.start) << t.now << " " << t.seconds;
}

TEST_F(SoundObjectTest, TheSoundEndsWithItsWaveOrAtOnceWithItsSource) {
  // Subtitles off and not forced: no titles, the end comes with the wave,
  // and the finished sound is not played again.
  SubtitlesOption = false;
  Ref<SoundObject> hello = new SoundObject("hello", nullptr, false, false, 0, 1, nullptr);
  EXPECT_EQ(hello->GetTitles().Size(), 0);
  EXPECT_TRUE(hello->Simulate(nullptr, 0.1f, 0));
  ASSERT_NE(hello->GetWave(), nullptr);
  Wave(*hello)->finished = true;
  EXPECT_FALSE(hello->Simulate(nullptr, 0.1f, 0));
  EXPECT_EQ(hello->GetWave(), nullptr);
  // A further call after the end must return false again and open no new wave, which the request
  // count confirms.
  EXPECT_FALSE(hello->Simulate(nullptr, 0.1f, 0));
  EXPECT_EQ(sound.system.requests.size(), 1u);

  // Subtitles on: the titles keep it going after its wave, which does not
  // start again.
  SubtitlesOption = true;
  Ref<SoundObject> titled = new SoundObject("hello", nullptr, false, false, 0, 1, nullptr);
  titled->Simulate(nullptr, 0.1f, 0);
  Wave(*titled)->finished = true;
  EXPECT_TRUE(titled->Simulate(nullptr, 0.1f, 0));
  EXPECT_TRUE(titled->Simulate(nullptr, 0.1f, 0));
  // Two requests in total, one for each sound made so far: the title due at 3 s keeps this one
  // alive, but its wave is not opened again.
  EXPECT_EQ(sound.system.requests.size(), 2u);
  Advance(3);
  EXPECT_FALSE(titled->Simulate(nullptr, 0.1f, 0));

  // A destroyed or vanished source ends it at once.
  Ref<SoundTestPerson> person = NewPerson(Vector3P(0, 0, 0));
  Ref<SoundObject> spoken = new SoundObject("bye", person, true, false, 0, 1, nullptr);
  spoken->Simulate(person, 0.1f, 0);
  RecordingWave *wave = Wave(*spoken);
  ASSERT_NE(wave, nullptr);
  // Damage 1 means destroyed. The wave has not finished by itself here, so it must be terminated
  // by the sound.
  person->SetDamageValue(1);
  EXPECT_FALSE(spoken->Simulate(person, 0.1f, 0));
  EXPECT_TRUE(wave->terminated);
  EXPECT_EQ(spoken->GetWave(), nullptr);
  Ref<SoundObject> orphan = new SoundObject("bye", person, true, false, 0, 1, nullptr);
  // The sound was made with a source, so a null one now means that the source has vanished. A
  // sound made without a source runs on with null, as above.
  EXPECT_FALSE(orphan->Simulate(nullptr, 0.1f, 0));
}

TEST_F(SoundObjectTest, TheCarrierGoesWithItsSoundAndLocksItsSourceWhileItReadsIt) {
  Ref<SoundTestPerson> person = NewPerson(Vector3P(0, 0, 0));
  Ref<SoundOnVehicle> carrier = new SoundOnVehicle("bye", person, true, 100, 1, nullptr);
  EXPECT_TRUE(carrier->HasNoShape());
  EXPECT_FALSE(carrier->MustBeSaved());
  EXPECT_TRUE(carrier->PrepareSimulation());
  EXPECT_EQ(carrier->GetSource(), person.GetRef());
  // The carrier passes its frame on to the sound object, which opens the wave here. When the sound
  // reports its end in a later frame, the carrier marks itself for deletion.
  carrier->Simulate(0.1f, 0);
  EXPECT_FALSE(carrier->IsMarkedForDelete());
  SoundObject *object = carrier->GetSoundObject();
  ASSERT_NE(object->GetWave(), nullptr);
  EXPECT_STREQ(object->GetWave()->Name().Data(), "voice\\bye.wss");
  Wave(*object)->finished = true;
  carrier->Simulate(0.1f, 0);
  EXPECT_TRUE(carrier->IsMarkedForDelete());
  // The lock is checked through the frame's lines, not by asking the person: neither text may turn
  // up after the two simulated frames.
  for (const std::string &line : lines.lines) EXPECT_EQ(line.find("_locked>0"), std::string::npos) << line;
  EXPECT_FALSE(lines.Has("locked")) << "the lock is given back";
}

} // namespace soundobjecttest

// Dynamic sounds: the definitions read from "CfgSFX", the bank that shares
// them, the choice of an entry and the looping test, and the step that
// opens, moves and ends their waves.
#include <gtest/gtest.h>

#include <string>

#include "lib/Buildings/dynSound.hpp"
#include "lib/Buildings/dynSoundSource.hpp"
#include "lib/Ui/missionResources.hpp"
#include "tests/lib/Buildings/soundFixtures.hpp"

namespace dynsoundtest {

constexpr const char *DynSoundConfig = R"(
class CfgSFX {
  class birds {
    sounds[] = {"chirp", "caw"};
    chirp[] = {"sound\chirp.wss", 0.5, 1.25, 200, 0.3, 1, 2, 5};
    caw[] = {"sound\caw.wss", 0.8, 1, 300};
    empty[] = {"", 0, 0, 0, 0, 2, 3, 4};
  };
  class river {
    sounds[] = {"flow"};
    flow[] = {"sound\flow.wss", 1, 1, 100, 1, 0, 0, 0};
    empty[] = {"", 0, 0};
  };
  class silent { sounds[] = {}; empty[] = {"", 0, 0}; };
  class halves {
    sounds[] = {"a", "b"};
    a[] = {"sound\a.wss", 1, 1, 100, 0.3, 0, 0, 0};
    b[] = {"sound\b.wss", 1, 1, 100, 0.3, 0, 0, 0};
    empty[] = {"", 0, 0};
  };
  class pausing {
    sounds[] = {"flow"};
    flow[] = {"sound\flow.wss", 1, 1, 100, 1, 0, 0, 0};
    empty[] = {"", 0, 0, 0, 0, 0, 0, 1};
  };
};
)";

class DynSoundTest : public soundtest::SoundSourceTest {
protected:
  DynSoundTest() {
    Use(DynSoundConfig);
    sound.system.duration = 2.5f;
  }
  // A wave the recording back end made, by its file name (the last one).
  RecordingWave *MadeWave(const char *name) {
    for (int i = int(sound.system.created.size()) - 1; i >= 0; --i)
      if (std::string(sound.system.created[i]->Name().Data()) == name) return sound.system.created[i].GetRef();
    return nullptr;
  }
};

TEST_F(DynSoundTest, TheDefinitionReadsItsEntriesPausesAndDurations) {
  AutoArray<SoundEntry> entries;
  SoundEntry empty;
  ASSERT_TRUE(FindSFX("birds", empty, entries));
  ASSERT_EQ(entries.Size(), 2);
  const SoundEntry &chirp = entries[0];
  EXPECT_STREQ(chirp.name.Data(), "sound\\chirp.wss");
  EXPECT_FLOAT_EQ(chirp.freq, 1.25f);
  EXPECT_FLOAT_EQ(chirp.distance, 200);
  EXPECT_FLOAT_EQ(chirp.volRnd, 0.05f);
  EXPECT_FLOAT_EQ(chirp.freqRnd, 0);
  EXPECT_FLOAT_EQ(chirp.probability, 0.3f);
  EXPECT_FLOAT_EQ(chirp.minDelay, 1);
  EXPECT_FLOAT_EQ(chirp.midDelay, 2);
  EXPECT_FLOAT_EQ(chirp.maxDelay, 5);
  EXPECT_FLOAT_EQ(chirp.duration, 2.5f);
  // Four items: no probability and no pauses.
  const SoundEntry &caw = entries[1];
  EXPECT_STREQ(caw.name.Data(), "sound\\caw.wss");
  EXPECT_FLOAT_EQ(caw.probability, 0);
  EXPECT_FLOAT_EQ(caw.minDelay + caw.midDelay + caw.maxDelay, 0);
  // The empty entry: no file, so no duration asked.
  EXPECT_TRUE(empty.name.IsEmpty());
  EXPECT_FLOAT_EQ(empty.minDelay, 2);
  EXPECT_FLOAT_EQ(empty.maxDelay, 4);
  EXPECT_FLOAT_EQ(empty.duration, 0);

  // An at sign and another case find the same class; no back end, no
  // duration.
  {
    SoundSystem *system = GSoundSystem;
    GSoundSystem = nullptr;
    ASSERT_TRUE(FindSFX("@Birds", empty, entries));
    GSoundSystem = system;
    ASSERT_EQ(entries.Size(), 2);
    EXPECT_FLOAT_EQ(entries[0].probability, 0.3f);
    EXPECT_FLOAT_EQ(entries[0].duration, 0);
  }

  // A missing class gives an empty definition and says so.
  EXPECT_FALSE(FindSFX("frogs", empty, entries));
  EXPECT_EQ(entries.Size(), 0);
  EXPECT_TRUE(empty.name.IsEmpty());
  EXPECT_EQ(lines.Count("warning: SFX frogs not found"), 1);
}

// The index of the definition's link in the bank; -1 when none.
int DynSoundBankIndex(const DynSound *sound) {
  for (int i = 0; i < DynSoundBank().Size(); ++i)
    if (DynSoundBank()[i].GetLink() == sound) return i;
  return -1;
}

TEST_F(DynSoundTest, ObjectsOfOneNameShareTheDefinitionWhileTheyLive) {
  Ref<DynSoundObject> first = new DynSoundObject("Birds");
  Ref<DynSoundObject> second = new DynSoundObject("birds");
  ASSERT_NE(first->GetDynSound(), nullptr);
  EXPECT_EQ(first->GetDynSound(), second->GetDynSound());
  Ref<DynSoundObject> river = new DynSoundObject("river");
  const int birds = DynSoundBankIndex(first->GetDynSound());
  ASSERT_GE(birds, 0);
  ASSERT_GE(DynSoundBankIndex(river->GetDynSound()), 0);

  // The last object lets the definition go; a new one takes the first
  // empty link.
  first.Free();
  EXPECT_NE(DynSoundBank()[birds].GetLink(), nullptr);
  second.Free();
  EXPECT_EQ(DynSoundBank()[birds].GetLink(), nullptr);
  int firstEmpty = 0;
  while (DynSoundBank()[firstEmpty].NotNull()) ++firstEmpty;
  const int size = DynSoundBank().Size();
  Ref<DynSoundObject> silent = new DynSoundObject("silent");
  EXPECT_EQ(DynSoundBank().Size(), size);
  EXPECT_EQ(DynSoundBankIndex(silent->GetDynSound()), firstEmpty);
  EXPECT_STREQ(silent->GetName().Data(), "silent");
}

TEST_F(DynSoundTest, TheRandomValueChoosesAnEntryByItsProbability) {
  Ref<DynSound> halves = FindDynSound("halves");
  struct Case {
    float random;
    const char *chosen;
  } cases[] = {{0.1f, "sound\\a.wss"}, {0.3f, "sound\\a.wss"}, {0.5f, "sound\\b.wss"}, {0.7f, ""}, {0.99f, ""}};
  for (const Case &c : cases) {
    const SoundEntry &entry = halves->SelectSound(c.random);
    EXPECT_STREQ(entry.name.Data() ? entry.name.Data() : "", c.chosen) << c.random;
  }
  EXPECT_EQ(&halves->SelectSound(0.7f), &halves->GetEmptyEntry());
  Ref<DynSound> silent = FindDynSound("silent");
  EXPECT_EQ(&silent->SelectSound(0), &silent->GetEmptyEntry());

  // One entry without pauses loops; a pause of the entry or of the empty
  // entry, or a second entry, does not.
  struct Loop {
    const char *name;
    bool loops;
  } loops[] = {{"river", true}, {"pausing", false}, {"halves", false}, {"silent", false}, {"birds", false}};
  for (const Loop &l : loops) EXPECT_EQ(FindDynSound(l.name)->IsLooping(), l.loops) << l.name;
}

TEST_F(DynSoundTest, ALoopingSoundOpensOneRepeatingWaveAndWaitsForEver) {
  Ref<DynSoundSource> source = new DynSoundSource("river");
  source->SetPosition(Vector3P(10, 2, 30));
  DynSoundObject &object = *source->GetSoundObject();
  object.Simulate(source, 0.1f, 0);
  ASSERT_EQ(sound.system.requests.size(), 1u);
  EXPECT_TRUE(sound.system.requests[0].positional);
  RecordingWave *wave = MadeWave("sound\\flow.wss");
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(object.GetWave(), wave);
  // Repeating: never limited to one pass; the scene keeps it.
  EXPECT_FALSE(wave->Has("Repeat"));
  EXPECT_EQ(scene->KeptSoundCount(), 1);
  EXPECT_FLOAT_EQ(object.GetTimer(), DynSoundObject::LoopWait);
  const std::vector<float> at = wave->Calls("SetPosition").front();
  EXPECT_FLOAT_EQ(at[0], 10);
  EXPECT_FLOAT_EQ(at[2], 30);
  for (int i = 0; i < 100; ++i) object.Simulate(source, 1.0f, 0);
  EXPECT_EQ(sound.system.requests.size(), 1u);
}

TEST_F(DynSoundTest, ASoundOfTwoEntriesPlaysOnceAndWaitsAPauseAndItsDuration) {
  Ref<DynSoundSource> source = new DynSoundSource("birds");
  DynSoundObject &object = *source->GetSoundObject();
  // A seed whose first value chooses the first entry.
  int32_t seed = 1;
  while (RandomGenerator(0, seed).NextFloat() > 0.3f) ++seed;
  GRandGen = RandomGenerator(0, seed);
  // The same draws as the step: the choice, the volume factor, the pause.
  RandomGenerator expected = GRandGen;
  ASSERT_LE(expected.NextFloat(), 0.3f);
  const float volumeFactor = expected.NextFloat() * 0.05f + 1.0f - 0.025f;
  const float pause = expected.Gauss(1, 2, 5) + 2.5f;

  object.Simulate(source, 0.1f, 0);
  RecordingWave *wave = MadeWave("sound\\chirp.wss");
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->Last("Repeat"), std::vector<float>{1});
  EXPECT_EQ(scene->KeptSoundCount(), 1);
  EXPECT_FLOAT_EQ(object.GetTimer(), pause);
  const std::vector<float> volume = wave->Calls("SetVolume").front();
  EXPECT_FLOAT_EQ(volume[0], 0.2f * volumeFactor);
  EXPECT_EQ(volume[1], 1.25f) << "no frequency spread: the entry's frequency exactly";
}

TEST_F(DynSoundTest, TheVolumeSpreadsAroundTheEntrysVolume) {
  Ref<DynSoundObject> object = new DynSoundObject("halves");
  Ref<DynSoundSource> place = new DynSoundSource();
  for (int i = 0; i < 200; ++i) object->Simulate(place, 1e6f, 0);
  int opened = 0;
  for (const Ref<RecordingWave> &wave : sound.system.created) {
    const std::vector<float> volume = wave->Calls("SetVolume").front();
    // Volume 0.1 (from the distance 100) within +-2.5 %.
    EXPECT_GE(volume[0], 0.1f * 0.975f);
    EXPECT_LE(volume[0], 0.1f * 1.025f);
    EXPECT_EQ(volume[1], 1.0f);
    ++opened;
  }
  EXPECT_GT(opened, 50);
}

TEST_F(DynSoundTest, TheWaveFollowsTheSourceAndEndsItsPassWhenReplacedFarOrDropped) {
  Ref<DynSoundSource> source = new DynSoundSource();
  Ref<DynSoundObject> object = new DynSoundObject("halves");
  // Steps until a wave opens.
  for (int i = 0; i < 20 && !object->GetWave(); ++i) object->Simulate(source, 1e6f, 0);
  RecordingWave *first = Recorded(object->GetWave());
  ASSERT_NE(first, nullptr);

  // A playing wave follows the source while it waits.
  first->playing = true;
  first->ClearCalls();
  source->SetPosition(Vector3P(5, 6, 7));
  source->SetSpeed(Vector3P(1, 0, 2));
  object->Simulate(source, 0.001f, 0);
  ASSERT_EQ(first->Count("SetPosition"), 1);
  EXPECT_EQ(first->Last("SetPosition"), (std::vector<float>{5, 6, 7, 1, 0, 2, 0}));

  // Far away it only ends its pass and nothing opens.
  const size_t made = sound.system.requests.size();
  object->Simulate(source, 1e6f, 3);
  EXPECT_EQ(first->Ops(), (std::vector<std::string>{"SetPosition", "LastLoop"}));
  EXPECT_EQ(sound.system.requests.size(), made);

  // The next sound replaces it with a last pass.
  first->ClearCalls();
  for (int i = 0; i < 20 && (!object->GetWave() || object->GetWave() == first); ++i)
    object->Simulate(source, 1e6f, 0);
  EXPECT_TRUE(first->Has("LastLoop"));
  RecordingWave *second = Recorded(object->GetWave());
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  object.Free();
  EXPECT_TRUE(second->Has("LastLoop"));
}

TEST_F(DynSoundTest, AMissingClassPlaysNothingAndTriesAgainAtTheNextStep) {
  Ref<DynSoundSource> source = new DynSoundSource("frogs");
  DynSoundObject &object = *source->GetSoundObject();
  for (int i = 0; i < 3; ++i) {
    object.Simulate(source, 0.1f, 0);
    EXPECT_LE(object.GetTimer(), 0);
  }
  EXPECT_TRUE(sound.system.requests.empty());
  EXPECT_EQ(object.GetWave(), nullptr);
}

} // namespace dynsoundtest

// Saved radio channels: archive text with any "audible", "actualMsg" and
// "messageQueue" contents (any "items" counts, any message "type" names
// and any keys of the message classes), loaded in both passes into a
// group's channel, where the references name the group, its subgroup, its
// units and its target list. The channel then runs 200 frames of its step
// with a recording sound back end, is saved again and cleared; every
// message it made is said, expires or is dropped on the way.
#include <cstdint>
#include <cstring>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace {

using RadioFuzzWorld = worldtest::ObjectFindingWorld<>;

// A voice whose protocol knows a few sentences and categories, so that
// loaded messages are spoken word by word.
constexpr const char *RadioFuzzConfig =
    "class CfgVoice { class FuzzVoice { protocol = \"FuzzProtocol\"; directories[] = {\"\\fuzz\\\"}; }; };\n"
    "class FuzzProtocol {\n"
    "  class NormalCommand { priority = 2; timeout = 30; };\n"
    "  class UrgentCommand { priority = 5; timeout = 10; };\n"
    "  class Words { one[] = {\"one\"}; xmit[] = {\"xmit\"}; };\n"
    "  class Say { versions[] = {\"A\", 1}; class A { speech[] = {\"one\", \"%1\", \"xmit\"}; text = \"%1\"; }; };\n"
    "  class SentClear : Say {}; class SentContact : Say {}; class SentFormLine : Say {};\n"
    "  class SentSupportDone : Say {}; class SentWatchTgt : Say {}; class SentNoTarget : Say {};\n"
    "  class SentKeepFormation : Say {}; class SentCmdFollow : Say {}; class SentWatchAround : Say {};\n"
    "  class SentReportStatus : Say {}; class SentUnitPosAuto : Say {}; class SentJoinCompleted : Say {};\n"
    "};\n";

void RadioFuzzRun(ParamArchiveLoad &ar) {
  WithFuzzWorld<RadioFuzzWorld>([&](RadioFuzzWorld &world) {
    RecordingSoundScope sound;
    SoundScene scene;
    SoundScene *previousScene = GSoundScene;
    GSoundScene = &scene;
    Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
    Ref<AICenter> center = new AICenter(TWest);
    world.SetCenter(TWest, center);
    Ref<AIGroup> group = new AIGroup(true);
    (void)center->AddGroup(group, 1);
    std::vector<Ref<Person>> persons;
    std::vector<Ref<AIUnit>> units;
    for (int i = 0; i < 3; ++i) {
      Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
      person->SetVehicleId(i + 1);
      persons.push_back(person);
      world.objects.push_back(person);
      Ref<AIUnit> unit = new AIUnit(person);
      person->SetUnit(unit);
      unit->SetSpeaker("FuzzVoice", 1.0f);
      units.push_back(unit);
      group->SetUnit(i, unit);
      group->GetMainSubgroup()->AddUnit(unit);
    }
    group->SetLeader(units[0]);
    {
      RadioChannel channel(RadioChannel::KindGroup, ParamEntryPtr());
      for (int pass = 1; pass <= 2; ++pass) {
        ar.SetPass(pass);
        if (channel.Serialize(ar) != LSOK) break;
      }
      for (int i = 0; i < channel.GetQueued().Size(); ++i)
        if (!channel.GetQueued()[i]) __builtin_trap();
      // Each word starts playing in the frame after it was opened (its
      // start runs the effect of a message whose transmit mark it carries)
      // and ends at once.
      size_t played = 0;
      for (int frame = 0; frame < 200; ++frame) {
        Glob().time += 100;
        channel.Simulate(0.1f, units[0]);
        for (; played < sound.system.created.size(); ++played) {
          RecordingWave *wave = sound.system.created[played];
          wave->NotifyPlayStarted();
          wave->terminated = true;
        }
      }
      ParamArchiveSave save(1);
      (void)channel.Serialize(save);
      channel.CancelAll(nullptr);
      if (!channel.IsIdle()) __builtin_trap();
    }
    for (const Ref<AIUnit> &unit : units) group->GetMainSubgroup()->RemoveUnit(unit);
    for (const Ref<Person> &person : persons) person->SetUnit(nullptr);
    center->RemoveGroup(group);
    world.SetCenter(TWest, nullptr);
    GSoundScene = previousScene;
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzLoadArchiveAtTime(100000, data, size, [](ParamArchiveLoad &ar) {
    Pars().Clear();
    (void)Pars().ParseText(RadioFuzzConfig, std::strlen(RadioFuzzConfig), "config.cpp");
    RadioFuzzRun(ar);
    Pars().Clear();
  });
}

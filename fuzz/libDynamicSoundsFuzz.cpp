// Dynamic and spoken sounds over configurations of any shape: "CfgSFX" and
// "CfgSounds" classes built from the input (entry arrays of any length with
// numbers, texts and nested arrays; "titles" of any shape; flags of any
// type), a dynamic sound source and sound objects with and without a
// speaking source stepped 100 times with the game clock running and waves
// finishing, and a creation message 174 with every item from the input
// received by the creation from a message.
#include <cstdint>
#include <memory>
#include <string>

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/dynSoundSource.hpp"
#include "lib/Buildings/soundObject.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace {

class SoundFuzzBytes : public FuzzBytes {
public:
  using FuzzBytes::FuzzBytes;
  float Float() { return SmallOrAnyFloat(0.25f); }
};

const char *const SoundFuzzNames[] = {"a", "b", "c", "empty", "sounds", "titles", "sound"};
const char *const SoundFuzzFiles[] = {"", "s\\a.wss", "..\\x.wss", "/x", "@x", "c:\\x", "\\s\\b"};
// The config classes and the requested sound names both come from this list, which is what lets a
// lookup find a class that was built.
const char *const SoundFuzzClasses[] = {"one", "two", "three"};

// A value of the text form: a number (large, small or out of range), a
// text, or a nested array.
void SoundFuzzValue(SoundFuzzBytes &in, std::string &out, int depth) {
  // Remainders 6 and 7 both open a nested array, so a quarter of the selector values do.
  const uint8_t kind = in.Byte() % 8;
  switch (kind) {
  case 0: out += std::to_string(int(in.Byte()) - 20); break;
  case 1: out += std::to_string(in.Float() * 0.01f); break;
  case 2: out += "1e10"; break;
  case 3: out += "-1e30"; break;
  case 4: out += "\""; out += SoundFuzzNames[in.Byte() % std::size(SoundFuzzNames)]; out += "\""; break;
  case 5: out += "\""; out += SoundFuzzFiles[in.Byte() % std::size(SoundFuzzFiles)]; out += "\""; break;
  default:
    // Arrays open at depths 0, 1 and 2 and turn into a plain 0 at depth 3, which bounds the
    // recursion and the length of the text.
    if (depth > 2) {
      out += "0";
      break;
    }
    out += "{";
    for (int i = 0, n = in.Byte() % 4; i < n; ++i) {
      if (i) out += ",";
      SoundFuzzValue(in, out, depth + 1);
    }
    out += "}";
    break;
  }
}

// One class of entries with names from a small set, so that "sounds" and
// the entries meet.
void SoundFuzzClass(SoundFuzzBytes &in, std::string &out, const char *name) {
  out += "class ";
  out += name;
  out += " {";
  for (int i = 0, n = in.Byte() % 8; i < n; ++i) {
    const uint8_t pick = in.Byte();
    // One byte settles the key, and the test for multiples of five overrides the first choice.
    // Pick 8 gives index 1, "b"; pick 10 would give "empty" but becomes "titlesSize"; pick 15
    // becomes "titlesFont". The same key can turn up twice in a class.
    const char *key = pick % 3 == 0 ? "forceTitles" : SoundFuzzNames[pick % std::size(SoundFuzzNames)];
    if (pick % 5 == 0) key = pick % 2 ? "titlesFont" : "titlesSize";
    if (in.Byte() % 3 == 0) {
      out += key;
      out += "=";
      // Starting at depth 3 rules out a nested array, as this entry is written without brackets.
      SoundFuzzValue(in, out, 3);
      out += ";";
      continue;
    }
    out += key;
    out += "[]={";
    for (int k = 0, m = in.Byte() % 10; k < m; ++k) {
      if (k) out += ",";
      SoundFuzzValue(in, out, 0);
    }
    out += "};";
  }
  out += "};";
}

// The config takes the first bytes of the input, before the seed, the clock and the sounds. Each
// class is left out for one byte value in four, so a requested name may have no class.
std::string SoundFuzzConfig(SoundFuzzBytes &in) {
  std::string text;
  for (const char *root : {"CfgSFX", "CfgSounds"}) {
    text += "class ";
    text += root;
    text += " {";
    for (const char *cls : SoundFuzzClasses)
      if (in.Byte() % 4) SoundFuzzClass(in, text, cls);
    text += "};";
  }
  return text;
}

RString SoundFuzzSoundName(SoundFuzzBytes &in) {
  // The same byte answers all the questions: 16 gives file index 2, "..\\x.wss"; 5 gives "@three";
  // 7 gives "two".
  const uint8_t pick = in.Byte();
  if (pick % 8 == 0) return RString(SoundFuzzFiles[pick % std::size(SoundFuzzFiles)]);
  std::string name = pick % 5 == 0 ? "@" : "";
  name += SoundFuzzClasses[pick % std::size(SoundFuzzClasses)];
  return RString(name.c_str());
}

// Every item of a creation message 174 from the input.
void SoundFuzzMessage(SoundFuzzBytes &in, NetworkMessageContext &send) {
  const NetworkMessageFormat &format = *send.GetFormat();
  for (int i = 0; i < format.Size(); ++i) {
    const NetworkFormatItem &item = format[i];
    switch (item.type) {
    case NDTInteger: {
      // Half of the selector values keep the number between -1 and 7, the others let it be any
      // integer. Only the chosen branch consumes input.
      int32_t v = in.Byte() % 2 ? int32_t(in.Byte() % 9) - 1 : in.Int();
      (void)send.Transfer(item.name.Data(), v);
      break;
    }
    case NDTString: {
      RString v = in.Byte() % 2 ? RString("#dynamicsound") : SoundFuzzSoundName(in);
      (void)send.Transfer(item.name.Data(), v);
      break;
    }
    case NDTVector: {
      Vector3P v(in.Float(), in.Float(), in.Float());
      (void)send.Transfer(item.name.Data(), v);
      break;
    }
    // Items of other types are not written and keep what the new message held.
    default: break;
    }
  }
}

} // namespace

// The input is spent in a fixed order: config, seed, clock and options, then the sounds and their
// 100 steps, and last the message. Changing a read early on shifts the meaning of all that
// follows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  SoundFuzzBytes in(data, size);
  const std::string config = SoundFuzzConfig(in);
  Pars().Clear();
  // A config that fails to parse is emptied instead of ending the run, so the sounds are then
  // stepped with no classes at all.
  if (Pars().ParseText(config.c_str(), config.size(), "config.cpp") != LSOK) Pars().Clear();
  World *previousWorld = GWorld;
  AbstractScene *previousScene = GScene;
  // Seeding the shared generator from the input makes the same bytes give the same random numbers,
  // whatever ran before.
  GRandGen = RandomGenerator(0, in.Int());
  Glob().time = in.Byte() % 2 ? in.Int() : 0;
  SubtitlesOption = in.Byte() % 2;
  {
    // Declared ahead of the world, so the recording sound system is destroyed after it.
    RecordingSoundScope sound;
    sound.system.duration = in.Float();
    World world;
    world.SetSpeechOrder(in.Byte() % 2);
    SceneDouble camera;
    GWorld = &world;
    GScene = &camera;
    auto scene = std::make_unique<SoundScene>();
    GSoundScene = scene.get();

    Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
    AIBrain *brain = new AIBrain();
    Ref<Person> speaker = new Person(nullptr, type, CreateObjectId{});
    speaker->SetBrain(brain);
    Ref<DynSoundSource> source = new DynSoundSource(SoundFuzzSoundName(in));
    Ref<SoundObject> objects[3];
    for (Ref<SoundObject> &object : objects) {
      const uint8_t flags = in.Byte();
      // The flags byte is used three ways: multiples of three mean no speaker, and bits 4 and 8
      // set the two booleans. 12 gives no speaker with both set; 5 gives the speaker with only the
      // first set.
      Object *from = flags % 3 == 0 ? nullptr : speaker.GetRef();
      object = new SoundObject(SoundFuzzSoundName(in), from, flags & 4, flags & 8, in.Float(), in.Float(), from);
    }
    Ref<SoundOnVehicle> carrier = new SoundOnVehicle(SoundFuzzSoundName(in), speaker, true, 100, 1, nullptr);
    for (int step = 0; step < 100; ++step) {
      const float deltaT = in.Float();
      const int32_t importance = in.Byte() % 5;
      source->Simulate(deltaT, importance);
      // A false result means the object is done; its reference is dropped and the null test skips
      // it in later steps, which then read no byte for it.
      for (Ref<SoundObject> &object : objects)
        if (object && !object->Simulate(in.Byte() % 16 ? speaker.GetRef() : nullptr, deltaT, importance))
          object = nullptr;
      // The carrier reports its end through a mark instead, so its reference stays until the
      // teardown and the mark is asked before each step.
      if (!carrier->IsMarkedForDelete()) carrier->Simulate(deltaT, importance);
      // Finishing a random wave by hand lets the sounds see an end at any moment. The empty test
      // also keeps the modulo from dividing by zero.
      if (in.Byte() % 4 == 0 && !sound.system.created.empty())
        sound.system.created[in.Byte() % sound.system.created.size()]->finished = true;
      // The clock gains 0 to 12750 per step, independently of deltaT, so game time and simulated
      // time can drift far apart.
      Glob().time += int32_t(in.Byte()) * 50;
    }

    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTCreateDynSoundSource);
    const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTCreateDynSoundSource);
    NetworkMessageContext send(message.get(), format, NMCCreate, true);
    SoundFuzzMessage(in, send);
    NetworkMessageContext receive(message.get(), format, NMCCreate, false);
    Ref<Entity> created = DynSoundSource::CreateFromMessage(receive);
    if (created) created->Simulate(1, 0);
    // The source writes its own state into the message that was just received, so the sending side
    // runs on a message that already has contents.
    NetworkMessageContext sendBack(message.get(), format, NMCCreate, true);
    (void)source->TransferMsg(sendBack);

    // The sounds are released while the sound scene, scene and world globals still point at live
    // objects.
    for (Ref<SoundObject> &object : objects) object = nullptr;
    carrier = nullptr;
    source = nullptr;
    created = nullptr;
    world.Vehicles().Clear();
    world.SlowVehicles().Clear();
    world.VerySlowVehicles().Clear();
    world.Animals().Clear();
    world.Cloudlets().Clear();
    world.FastVehicles().Clear();
    // The global is cleared before its object is destroyed, so it does not dangle in between.
    GSoundScene = nullptr;
    scene.reset();
    GScene = previousScene;
    GWorld = previousWorld;
  }
  Glob().time = 0;
  // Set to a fixed value, not to the one found on entry.
  SubtitlesOption = true;
  VehicleTypes().Clear();
  Pars().Clear();
  GShapes().ClearCache();
  GFrameFunctions = previousFrame;
  return 0;
}

// Flag cloths and flag poles over input of any shape: "CfgCloth" >> "flag"
// with each entry a number (zero, negative, huge), a text, an array or
// missing, read by the cloth loader with any fabric rectangle and stepped
// 100 times with random pole motion, speeds, wind and precisions (frames
// of at most 0.2 s), the grid read back at any (u, v); then messages 70
// with any owners, wanted owners, texture names and sides received by a
// pole, which steps, offers actions, changes hands and sends back.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/cloth.hpp"
#include "lib/Buildings/flagCarrier.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

// Turns one input into a cloth config, a cloth run and a series of flag pole messages, read in
// that order from a single byte stream. The config goes through the global parameters, from which
// the cloth loads its settings before its grid is stepped and sampled. The pole then receives
// messages that name three persons, changes hands, steps and sends. Both parts rely on the world,
// scene and random generator that the entry function sets first.
class FlagFuzzBytes : public FuzzBytes {
public:
  using FuzzBytes::FuzzBytes;
  float Float() { return SmallOrAnyFloat(0.125f); }
};

const char *const FlagFuzzKeys[] = {"stepSize", "stretchCoef", "fricCoef", "windCoef",
                                    "gravCoef", "rowPoints",   "colPoints"};
const char *const FlagFuzzTextures[] = {"",           "data\\red.paa", "DATA\\Red.PAA", "\\data\\red.paa",
                                        "c:\\x.paa",  "/etc/x",        "..\\x.paa",     "data\\..\\..\\x",
                                        "@data\\x",   "x#y",           "\\\\host\\x",   "data/./x.paa"};

// Case 0 gives whole numbers from -4 to 35, so byte 2 gives -2; the default gives 0 to 0.255 in
// steps of 0.001. The text and the array put another type where the other cases put a number.
void FlagFuzzValue(FlagFuzzBytes &in, std::string &out) {
  switch (in.Byte() % 8) {
  case 0: out += std::to_string(int(in.Byte() % 40) - 4); break;
  case 1: out += std::to_string(in.Float()); break;
  case 2: out += "0"; break;
  case 3: out += "-1e30"; break;
  case 4: out += "100000"; break;
  case 5: out += "\"text\""; break;
  case 6: out += "{1,2}"; break;
  default: out += std::to_string(float(in.Byte()) * 0.001f); break;
  }
}

std::string FlagFuzzConfig(FlagFuzzBytes &in) {
  std::string text = "class CfgCloth { class flag {";
  for (const char *key : FlagFuzzKeys) {
    // One key in eight is left out, and no value bytes are read for it.
    if (in.Byte() % 8 == 0) continue;
    text += key;
    text += "=";
    FlagFuzzValue(in, text);
    text += ";";
  }
  text += "}; };";
  return text;
}

Matrix4P FlagFuzzFrame(FlagFuzzBytes &in) {
  Matrix4P m;
  m.SetRotationY(in.Float());
  if (in.Byte() % 4 == 0) {
    Matrix3P tilt;
    tilt.SetRotationX(in.Float());
    m.SetOrientation(m.Orientation() * tilt);
  }
  m.SetPosition(Vector3P(in.Float(), in.Float(), in.Float()));
  return m;
}

void FlagFuzzCloth(FlagFuzzBytes &in) {
  ClothParams params;
  // A config that failed to parse has been cleared, so the entry is missing here and params keeps
  // its initial values.
  if (ParamEntryPtr flag = Pars() >> "CfgCloth" >> "flag") params.Load(*flag);
  if (in.Byte() % 2) params.SetRectangle(in.Float(), in.Float(), in.Float(), in.Float());
  ClothGrid grid;
  grid.Init(params, FlagFuzzFrame(in));
  // A cloth of very many points or very short substeps is slow, not wrong:
  // the steps stay within what a run may take.
  const bool small = grid.NPoints() <= 1024;
  for (int step = 0; step < 100 && in.More(); ++step) {
    // One step in sixteen takes any float, possibly negative; the others map a byte evenly, so 255
    // gives 0.2.
    const float deltaT = in.Byte() % 16 == 0 ? in.Float() : float(in.Byte()) * (0.2f / 255);
    const int precision = in.Byte() % 4;
    const float total = precision < 1 ? deltaT : precision == 1 ? deltaT * 0.5f : params.stepSize;
    // Allows fewer than 200 substeps: 0.2 over a stepSize of 0.002 is 100 and runs, over 0.0005 it
    // is 400 and is skipped. The negated comparisons also let NaN, zero and negative values
    // through to Simulate.
    const bool quick = !(total > 0) || !(params.stepSize > 0) || total / params.stepSize < 200;
    if (small && quick)
      grid.Simulate(params, FlagFuzzFrame(in), Vector3P(in.Float(), in.Float(), in.Float()), deltaT,
                    Vector3P(in.Float(), in.Float(), in.Float()), precision);
    // Sampled even when the step was skipped; the volatile store keeps the result in use.
    volatile float sink = grid.PositionAt(in.Float(), in.Float()).X() + grid.NormalAt(in.Float(), in.Float()).Y();
    (void)sink;
  }
}

// Finds the fuzz persons by their network ids.
class FlagFuzzNetwork : public NetworkManager {
public:
  FlagFuzzNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~FlagFuzzNetwork() override { NetworkManager::SetInstance(_previous); }
  Object *GetObject(const NetworkId &id) const override {
    for (Object *object : objects)
      if (object && object->GetNetworkId() == id) return object;
    return nullptr;
  }
  Object *objects[3] = {};

private:
  NetworkManager *_previous;
};

void FlagFuzzPole(FlagFuzzBytes &in) {
  FlagFuzzNetwork network;
  Ref<FlagCarrierType> type = new FlagCarrierType(ParamEntryPtr());
  Ref<EntityAIType> personType = new EntityAITypePlain(ParamEntryPtr());
  Ref<Person> people[3];
  Ref<AIBrain> brains[3];
  for (int i = 0; i < 3; ++i) {
    people[i] = new Person(nullptr, personType, CreateObjectId{});
    people[i]->SetNetworkId(NetworkId{2, i + 1});
    people[i]->SetLocal(in.Byte() % 2);
    brains[i] = new AIBrain;
    brains[i]->SetSide(in.Byte() % 6);
    brains[i]->SetPerson(people[i]);
    // About one person in four is not given its brain, though the brain already refers to the
    // person.
    if (in.Byte() % 4) people[i]->SetUnit(brains[i]);
    network.objects[i] = people[i];
  }
  Ref<FlagCarrier> pole = new FlagCarrier(type, true);
  pole->SetLocal(in.Byte() % 2);
  const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTUpdateFlag);
  while (in.More()) {
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTUpdateFlag);
    auto *update = dynamic_cast<NetworkMessageUpdateFlag *>(message.get());
    if (!update || !format) return;
    // About a third of the ids are arbitrary; the others are {2, 0} to {2, 3}, where 1 to 3 are
    // the persons above and 0 is none of them.
    auto id = [&in]() { return in.Byte() % 3 == 0 ? NetworkId{in.Int(), in.Int()} : NetworkId{2, in.Byte() % 4}; };
    update->flagOwner = id();
    update->flagOwnerWanted = id();
    update->flagTexture = FlagFuzzTextures[in.Byte() % std::size(FlagFuzzTextures)];
    update->flagSide = in.Byte() % 2 ? in.Int() : in.Byte() % 9;
    update->targetSide = in.Byte() % 9;
    NetworkMessageContext receive(message.get(), format, NMCUpdateGeneric, false);
    (void)pole->TransferMsg(receive);
    (void)pole->CalculateError(receive);
    switch (in.Byte() % 6) {
    case 0: pole->SetFlagOwner(people[in.Byte() % 3]); break;
    case 1: pole->SetFlagOwner(nullptr); break;
    case 2: pole->CancelTakeFlag(); break;
    case 3: pole->SetFlagTexture(FlagFuzzTextures[in.Byte() % std::size(FlagFuzzTextures)]); break;
    case 4: pole->SetLocal(!pole->IsLocal()); break;
    default: break;
    }
    // The unsigned cast keeps the remainder within 0 to 99999 for negative input too. Time is at
    // most 0x40000000 before the addition, so the sum fits in 32 bits; past that limit the clock
    // restarts at 0.
    Glob().time += in.Byte() % 2 ? int32_t(uint32_t(in.Int()) % 100000u) : int32_t(in.Byte()) * 20;
    if (Glob().time > 0x40000000) Glob().time = 0;
    pole->Simulate(0.03f, 0);
    AutoArray<UIAction> actions;
    pole->GetActions(actions, brains[in.Byte() % 3], true, in.Byte() % 2);
    // A second message leaves the received one intact, so the two can be compared.
    std::unique_ptr<NetworkMessage> back = CreateNetworkMessage(NMTUpdateFlag);
    NetworkMessageContext send(back.get(), format, NMCUpdateGeneric, true);
    (void)pole->TransferMsg(send);
    (void)back->CalculateError(*message);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static EngineDummy *engine = new EngineDummy();
  GEngine = engine;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  FlagFuzzBytes in(data, size);
  const std::string config = FlagFuzzConfig(in);
  Pars().Clear();
  // Drops what a failed parse may have left behind, so the cloth sees a whole config or none.
  if (Pars().ParseText(config.c_str(), config.size(), "config.cpp") != LSOK) Pars().Clear();
  AbstractScene *previousScene = GScene;
  World *previousWorld = GWorld;
  {
    SceneDouble scene;
    scene.camera = Vector3P(0, 0, 0);
    GScene = &scene;
    World world;
    GWorld = &world;
    // Seeded from the input, so that a replay draws the same random numbers.
    GRandGen = RandomGenerator(0, in.Int());
    // Game times of a running game (their sums stay within 32 bits).
    Glob().time = in.Byte() % 2 ? in.Int() & 0x3FFFFFFF : 0;
    // The cloth takes at most 100 steps, while the pole loop runs until the input ends; in the
    // other order no input would be left for the cloth.
    FlagFuzzCloth(in);
    FlagFuzzPole(in);
    // Restored while the scene and world still exist, so the globals do not outlive what they
    // point to.
    GScene = previousScene;
    GWorld = previousWorld;
  }
  Glob().time = 0;
  Pars().Clear();
  GFrameFunctions = previousFrame;
  return 0;
}

// Received creation messages 73 and 74 with any item values: the input
// bytes give the message kind, the figures (NaN, infinities and huge sizes
// among them), the effects type name (empty, known, long or any text), the
// position, the vehicle reference (the one vehicle, or one nobody knows)
// and the placement on it. The message goes through the crater's creation
// and the crater made is stepped ten times.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/saveFuzzWorld.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/impactEntities.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Smokes/crater.hpp"
#include "lib/Smokes/particleSourceTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// The effects name "FuzzFx" set below finds a class here, whose light element in turn names
// FuzzLight; renaming either class breaks that chain. The color quotes "intensity" and "interval",
// so it depends on values given at run time.
const char *const CraterFuzzConfig = R"(
class CfgLights { class FuzzLight { color[] = {"intensity", "interval", "1"}; ambient[] = {"0", "0", "0"}; brightness = "1"; }; };
class FuzzFx { class L { simulation = "light"; type = "FuzzLight"; intensity = 1; interval = 1; lifeTime = 1; position[] = {0, 1, 0}; }; };
)";

// The one vehicle the network knows, by id 7.
class CraterFuzzNetwork : public NetworkManager {
public:
  // Only id.id is compared, so the creator does not matter; the answer is null before vehicle is
  // set and after it is cleared.
  Object *GetObject(const NetworkId &id) const override { return id.id == 7 ? vehicle : nullptr; }
  Object *vehicle = nullptr;
};

// Reads the input in order; zeros once it has run out.
class CraterFuzzInput : public FuzzBytes {
public:
  using FuzzBytes::FuzzBytes;
  Vector3P Vector() { return FuzzEdgeVector(*this); }
  // Takes one byte for a length of 0 to 63, then one per character. Setting the low bit means no
  // character is zero, so c_str() carries the whole length: byte 70 gives six characters, and a 0
  // among them becomes 1.
  std::string Text() {
    const int length = Byte() % 64;
    std::string text;
    for (int i = 0; i < length; ++i) text += char(Byte() | 1);
    return text;
  }

};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  SetDataNameFunctions(&GFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  RegisterSimpleExpressions();
  World *previousWorld = GWorld;
  CraterFuzzNetwork network;
  NetworkManager *previousManager = NetworkManager::SetInstance(&network);
  {
    // The inner block destroys the world while the fuzz network and frame are still installed.
    World world;
    GWorld = &world;
    // Time and both random generators start the same for each input, so a run can be repeated from
    // its bytes.
    Glob().time = 0;
    GRandGen = RandomGenerator(0, 5);
    CrtSRand(1);
    const std::string config = CraterFuzzConfig;
    if (Pars().ParseText(config.c_str(), config.size(), "config.cpp") == LSOK) {
      Ref<savefuzz::FuzzEntityType> type = new savefuzz::FuzzEntityType();
      Ref<Entity> vehicle = new Entity(nullptr, type, CreateObjectId{});
      network.vehicle = vehicle;
      CraterFuzzInput in(data, size);
      const bool onVehicle = in.Byte() & 1;
      const int32_t messageType = onVehicle ? NMTCreateCraterOnVehicle : NMTCreateCrater;
      std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(messageType);
      const NetworkMessageFormat *format = GetNetworkMessageFormat(messageType);
      auto *crater = dynamic_cast<NetworkMessageCreateCrater *>(message.get());
      if (crater && format) {
        const uint8_t kind = in.Byte();
        // One kind in five gets a text from the input as its type name; the rest get the name that
        // fits the message: 10 reads text, 11 does not.
        crater->type = kind % 5 == 0 ? RString(in.Text().c_str()) : RString(onVehicle ? "#crateronvehicle" : "#crater");
        crater->position = in.Byte() % 4 == 0 ? in.Vector() : Vector3P(1, 0, 1);
        crater->timeToLive = in.EdgeFloat();
        crater->size = in.EdgeFloat();
        const uint8_t name = in.Byte();
        // A name byte of 6 gives an empty name, 7 the configured class and 8 a text from the
        // input.
        crater->effectsType = name % 3 == 0   ? RString()
                              : name % 3 == 1 ? RString("FuzzFx")
                                              : RString(in.Text().c_str());
        crater->effectsTimeToLive = in.EdgeFloat();
        crater->alpha = in.EdgeFloat();
        if (auto *mark = dynamic_cast<NetworkMessageCreateCraterOnVehicle *>(crater)) {
          // Gives ids 0 to 8, of which the network knows just 7: byte 16 finds the vehicle, byte
          // 17 does not.
          mark->vehicle = NetworkId{1, int32_t(in.Byte() % 9)};
          mark->pos = in.Vector();
          mark->dir = in.Vector();
        }
        NetworkMessageContext context(message.get(), format, NMCCreate, false);
        Ref<Entity> made = Crater::CreateFromMessage(context);
        if (made) {
          if (in.Byte() & 1) vehicle = nullptr;
          // Ten steps of 0.25 make 2.5 in all, while the second argument cycles through 0, 1 and
          // 2.
          for (int step = 0; step < 10; ++step) {
            made->Simulate(0.25f, step % 3);
            if (auto *mark = dynamic_cast<CraterOnVehicle *>(made.GetRef())) mark->UpdatePosition();
          }
        }
      }
      network.vehicle = nullptr;
    }
    // These tables are global and outlive the world; emptying them with the configuration keeps
    // one input's types from reaching the next.
    EffectsSourceTypes().Clear();
    ParticleSourceTypes().Clear();
    Pars().Clear();
    GWorld = previousWorld;
  }
  NetworkManager::SetInstance(previousManager);
  GFrameFunctions = previousFrame;
  return 0;
}

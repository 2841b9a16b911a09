// Received shot messages with any item values: a creation message 71 (the
// type name one of the ammunition kinds, a vehicle class, an internal name
// or any text; the parent one the network knows or not; NaN, infinite and
// huge figures; any matrix as the orientation) through the creation of the
// copy, then a mine update 134 (any active flag, side, animations and
// destroy phase) through the copy's update transfer, and ten steps of the
// copy. The types the bank made are freed after each input.
#include <cstdint>
#include <memory>
#include <string>

#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/saveFuzzWorld.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Shots/shotMessages.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

const char *const ShotMessagesFuzzConfig = R"(
class CfgVehicles { class Box { scope = 1; simulation = "thing"; }; };
class CfgAmmo {
  class Lob { simulation = "shotShell"; timeToLive = 20; };
  class Round { simulation = "shotBullet"; timeToLive = 3; };
  class Dart { simulation = "shotMissile"; timeToLive = 20; thrust = 100; thrustTime = 1; maneuvrability = 2; };
  class Glow { simulation = "shotIlluminating"; timeToLive = 20; };
  class Puff { simulation = "shotSmoke"; timeToLive = 20; };
  class Fuse { simulation = "shotTimeBomb"; timeToLive = 20; };
  class Charge { simulation = "shotPipeBomb"; timeToLive = 20; };
  class Trap { simulation = "shotMine"; timeToLive = 20; };
  class Odd { simulation = "laserDesignate"; };
};
)";

constexpr const char *ShotMessagesFuzzNames[] = {"Lob",  "Round", "Dart", "Glow",    "Puff", "Fuse",
                                                 "Charge", "Trap", "Odd",  "Box", "#crater", ""};

// The one parent the network knows, as 1:1.
class ShotMessagesFuzzNetwork : public NetworkManager {
public:
  Object *GetObject(const NetworkId &id) const override { return id == NetworkId{1, 1} ? parent : nullptr; }
  Object *parent = nullptr;
};

class ShotMessagesFuzzInput : public FuzzBytes {
public:
  using FuzzBytes::FuzzBytes;
  Vector3P Vector() { return FuzzEdgeVector(*this); }
  Matrix3P Orientation() {
    Matrix3P m = M3Identity;
    switch (Byte() % 3) {
    case 0: break;
    case 1: m.SetRotationY(EdgeFloat()); break;
    default:
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.Set(r, c) = EdgeFloat();
      break;
    }
    return m;
  }
  std::string Text() {
    const int length = Byte() % 32;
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
  World *previousWorld = GWorld;
  ShotMessagesFuzzNetwork network;
  NetworkManager *previousManager = NetworkManager::SetInstance(&network);
  const std::string config = ShotMessagesFuzzConfig;
  if (Pars().ParseText(config.c_str(), config.size(), "config.cpp") == LSOK) {
    VehicleTypes().Init();
    World world;
    GWorld = &world;
    Glob().time = 0;
    GRandGen = RandomGenerator(0, 5);
    Ref<savefuzz::FuzzEntityType> parentType = new savefuzz::FuzzEntityType();
    Ref<Entity> parent = new Entity(nullptr, parentType, CreateObjectId{});
    network.parent = parent;
    ShotMessagesFuzzInput in(data, size);

    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTCreateShot);
    auto *creation = dynamic_cast<NetworkMessageCreateShot *>(message.get());
    if (creation) {
      const uint8_t name = in.Byte();
      constexpr int names = int(sizeof ShotMessagesFuzzNames / sizeof *ShotMessagesFuzzNames);
      creation->type = name % 8 == 0 ? RString(in.Text().c_str()) : RString(ShotMessagesFuzzNames[name % names]);
      creation->parent = NetworkId{int32_t(in.Byte() % 3), int32_t(in.Byte() % 3)};
      creation->objectCreator = in.Int();
      creation->objectId = in.Int();
      creation->timeToLive = in.EdgeFloat();
      creation->createPos = in.Vector();
      creation->createSpeed = in.Vector();
      creation->createOrient = in.Orientation();
      NetworkMessageContext context(message.get(), GetNetworkMessageFormat(NMTCreateShot), NMCCreate, false);
      Ref<Shot> shot = ShotCreateFromMessage(context);
      if (shot) {
        std::unique_ptr<NetworkMessage> update = CreateNetworkMessage(NMTUpdateMine);
        if (auto *mine = dynamic_cast<NetworkMessageUpdateMine *>(update.get())) {
          mine->active = in.Byte() & 1;
          mine->targetSide = in.Int();
          mine->canSmoke = in.Byte() & 1;
          mine->destroyed = in.EdgeFloat();
          for (int i = in.Byte() % 4; i > 0; --i) mine->animations.Add(in.EdgeFloat());
          NetworkMessageContext receive(update.get(), GetNetworkMessageFormat(NMTUpdateMine), NMCUpdateGeneric, false);
          (void)shot->TransferMsg(receive);
          (void)shot->CalculateError(receive);
        }
        // The parent may go while its shot flies.
        if (in.Byte() & 1) {
          network.parent = nullptr;
          parent = nullptr;
        }
        for (int step = 0; step < 10; ++step) shot->Simulate(0.1f, 0);
        shot->CleanUp();
      }
    }
    network.parent = nullptr;
    // The world's lists hold the copy, and the copy its type.
    GWorld = previousWorld;
  }
  VehicleTypes().Clear();
  Pars().Clear();
  GShapes().ClearCache();
  NetworkManager::SetInstance(previousManager);
  GFrameFunctions = previousFrame;
  return 0;
}

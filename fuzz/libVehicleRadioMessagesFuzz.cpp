// The orders given inside a crewed vehicle as a peer may send them: data of
// each of the twelve message types (49-57, 170-172) with ids naming
// nothing, the vehicle, its crew or unknown objects, any integers, floats,
// vectors and names, now and then handed to an order of another class;
// received by the order of the type over a vehicle with a driver and two
// gunners, then its sentence prepared and the order spoken.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportRadio.hpp"
#include "lib/Vehicles/transportRadioMessages.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"

namespace {

// The run looks up both classes by name. Main and Second give the vehicle the two turrets that
// crew[1] and crew[2] are seated in.
const char VehicleRadioMessagesFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzCrew { scope = 2; simulation = "soldier"; side = 1; };
  class FuzzVehicle {
    scope = 2; simulation = "tank"; side = 1; hasDriver = 1; transportSoldier = 1;
    class Turrets { class Main { primaryGunner = 1; class Turrets {}; }; class Second { class Turrets {}; }; };
  };
};
)";

// Stands in as the NetworkManager instance for as long as it lives, so that ids in a message
// resolve to the objects of the run. The list holds plain pointers; the Refs in the run keep the
// objects alive.
class VehicleRadioMessagesFuzzNetwork : public NetworkManager {
public:
  VehicleRadioMessagesFuzzNetwork() : _previous(SetInstance(this)) {}
  ~VehicleRadioMessagesFuzzNetwork() override { SetInstance(_previous); }
  Object *GetObject(const NetworkId &id) const override {
    // An id that matches no entry gives null, which is how {9, 5} and most arbitrary ids come out.
    for (const auto &[key, object] : objects)
      if (key == id) return object;
    return nullptr;
  }
  std::vector<std::pair<NetworkId, Object *>> objects;

private:
  NetworkManager *_previous;
};

// The network type of each order type 256 ... 267.
constexpr int32_t VehicleRadioMessagesFuzzTypes[] = {51, 50, 52, 53, 49, 54, 55, 56, 57, 170, 171, 172};

// Null, the vehicle (1), a crew member (2-4), an id naming nothing (5) or
// any id.
NetworkId VehicleRadioMessagesFuzzId(FuzzBytes &in) {
  // Kinds 6 and 7 take two more integers from the input. Byte 11, for example, gives kind 3 and so
  // {9, 3}, which is crew[1], the first gunner.
  const uint8_t kind = in.Byte() % 8;
  if (kind == 0) return NetworkId{};
  if (kind <= 5) return NetworkId{9, int32_t(kind)};
  NetworkId id;
  id.creator = in.Int();
  id.id = in.Int();
  return id;
}

// Every bound item of the message takes a value of its data type.
void VehicleRadioMessagesFuzzFill(FuzzBytes &in, const NetworkMessageFormat &format, NetworkMessage &message) {
  for (int i = 0; i < format.Size(); ++i) {
    const NetworkFormatItem &item = format[i];
    // The accessor gives the address of the field inside this message; the item's type then
    // decides which cast is valid.
    void *member = item.member ? item.member(message) : nullptr;
    if (!member) continue;
    switch (item.type) {
    case NDTRef: *static_cast<NetworkId *>(member) = VehicleRadioMessagesFuzzId(in); break;
    case NDTInteger: {
      // An odd byte gives a small value near enumeration and index bounds, from -1 to 17: 7 gives
      // 5, and 41 gives -1. An even byte takes a whole integer from the input.
      const uint8_t kind = in.Byte();
      *static_cast<int32_t *>(member) = kind % 2 ? int32_t(kind % 20) - 2 : in.Int();
      break;
    }
    case NDTFloat: *static_cast<float *>(member) = in.EdgeFloat(); break;
    case NDTVector: {
      // Read in separate declarators, since the evaluation order of constructor arguments is
      // unspecified and one input must always give the same vector.
      const float x = in.EdgeFloat(), y = in.EdgeFloat(), z = in.EdgeFloat();
      *static_cast<Vector3P *>(member) = Vector3P(x, y, z);
      break;
    }
    case NDTString: {
      std::string text;
      // At most seven characters; a zero byte among them ends the string early, as it is passed on
      // as a C string.
      for (int n = in.Byte() % 8; n > 0; --n) text.push_back(char(in.Byte()));
      *static_cast<RString *>(member) = RString(text.c_str());
      break;
    }
    default: break;
    }
  }
}

void VehicleRadioMessagesFuzzRun(FuzzBytes &in) {
  worldtest::ObjectFindingWorld<World> world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    // Declared first in the block, so it is destroyed last, after the Refs below have let go and
    // while GWorld still points to the local world.
    VehicleRadioMessagesFuzzNetwork network;
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzVehicle";
    Ref<TransportType> type = new TransportType(cls);
    type->Load(cls, "");
    ParamEntryPtr crewClass = *(Pars() >> "CfgVehicles") >> "FuzzCrew";
    Ref<EntityAITypePlain> crewType = new EntityAITypePlain(crewClass);
    crewType->Load(crewClass, "");
    Ref<Transport> vehicle = new Transport(type, nullptr, true);
    vehicle->SetIds(CreateObjectId{1, ObjectId(1)});
    vehicle->SetNetworkId(NetworkId{9, 1});
    network.objects.push_back({NetworkId{9, 1}, vehicle});
    world.objects.push_back(vehicle);
    Ref<AIGroup> group = new AIGroup();
    Ref<Person> crew[3];
    Ref<AIBrain> brains[3];
    for (int i = 0; i < 3; ++i) {
      // Person i gets id 2 + i in both numberings: 2 is the driver, 3 and 4 are the gunners.
      crew[i] = new Person(nullptr, crewType, CreateObjectId{2 + i, ObjectId(2 + i)});
      crew[i]->SetNetworkId(NetworkId{9, 2 + i});
      network.objects.push_back({NetworkId{9, 2 + i}, crew[i]});
      brains[i] = new AIBrain();
      brains[i]->SetPerson(crew[i]);
      crew[i]->SetBrain(brains[i]);
      group->AddUnit(brains[i]);
      brains[i]->SetInVehicle(vehicle);
      world.objects.push_back(crew[i]);
    }
    vehicle->SetDriver(crew[0]);
    for (int i = 0; i < 2 && i < vehicle->GetTurrets().Size(); ++i) vehicle->GetTurrets()[i]->SetGunner(crew[1 + i]);
    // The orders of one input share the vehicle and crew, so each meets the state left by those
    // before it.
    for (int n = 0; n < 8 && in.More(); ++n) {
      const int index = in.Byte() % 12;
      // Now and then the data of another type than the order's.
      const int dataIndex = in.Byte() % 8 == 0 ? in.Byte() % 12 : index;
      // The table is indexed by the order's offset from VRTMove: offset 4 pairs with message type
      // 49.
      const int32_t dataType = VehicleRadioMessagesFuzzTypes[dataIndex];
      const NetworkMessageFormat *format = GetNetworkMessageFormat(dataType);
      std::unique_ptr<NetworkMessage> data = CreateNetworkMessage(dataType);
      Ref<RadioMessage> order = CreateVehicleRadioMessage(VRTMove + index);
      auto *vehicleOrder = dynamic_cast<RadioMessageVehicle *>(order.GetRef());
      if (!format || !data || !vehicleOrder) continue;
      VehicleRadioMessagesFuzzFill(in, *format, *data);
      NetworkMessageContext context(data.get(), format, NMCCreate, false);
      // A nonzero result means the order did not take the data, so it is neither put into words
      // nor carried out.
      if (vehicleOrder->TransferMsg(context) != 0) continue;
      RadioSentence params;
      (void)order->PrepareSentence(params);
      for (int i = 0; i < params.Size(); ++i)
        if (params[i]) (void)params[i]->GetText(1);
      order->OnTransmitted(RadioChannel::KindVehicle);
    }
    // What is still on the vehicle's channel is dropped while the crew and their brains exist.
    if (RadioChannel *channel = vehicle->GetRadio()) {
      channel->FinishCurrentSilently();
      channel->CancelAll(brains[0]);
    }
    // Seats and brain links are undone by hand before the Refs go, and for every turret, not just
    // the two filled above.
    vehicle->SetDriver(nullptr);
    for (int i = 0; i < vehicle->GetTurrets().Size(); ++i) vehicle->GetTurrets()[i]->SetGunner(nullptr);
    for (int i = 0; i < 3; ++i) crew[i]->SetBrain(nullptr);
    // The world outlives this block, so its list must not carry the entities past it.
    world.objects.clear();
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(VehicleRadioMessagesFuzzConfig, 200000, data, size, VehicleRadioMessagesFuzzRun);
}

// The requests of a peer as tables of items: crew, attachment, weapon and
// damage (19, 24 to 30, 136, 140, 210 to 212, 223, 224), units and groups
// (34, 35, 128 to 131, 141, 142, 213) and object movement, animation and
// effects (31 to 33, 114, 135, 138, 139, 192). The first byte picks the
// type and whether the message object is of the type or of the next one,
// the rest is decoded as the received block and transferred into the
// message object against an endpoint that knows a person, a vehicle with
// a turret, a full AI entity, an entity, a brain, a plain object, two
// groups, a subgroup and a fireplace. An
// object of another type refuses the data object; the route of a decoded
// request names one of its own ids; the object is then sent back out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "El/ParamFile/paramFile.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/fuzzMessageEndpoint.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/fireplace.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Network/unitRequestMessages.hpp"
#include "lib/Vehicles/crewWeaponRequests.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/world.hpp"

namespace {

const char CrewRequestFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzVehicle {
    scope = 2; simulation = "tank"; side = 6; hasDriver = 1;
    class Turrets { class Main { primaryGunner = 1; class Turrets {}; }; };
  };
};
)";

const NetworkId CrewRequestFuzzBrain{2, 6};

struct CrewRequestFuzzPick {
  int32_t type;
  std::unique_ptr<NetworkSimpleObject> (*make)();
};

#define CREW_REQUEST_FUZZ_PICK(Name, ITEMS, route)                                                           \
  {NMT##Name, []() -> std::unique_ptr<NetworkSimpleObject> { return std::make_unique<Name##Message>(); }},
#define UNIT_REQUEST_FUZZ_PICK(Name, ITEMS, route, SAVE) CREW_REQUEST_FUZZ_PICK(Name, ITEMS, route)
const CrewRequestFuzzPick CrewRequestFuzzTypes[] = {
    CREW_WEAPON_REQUEST_TYPES(CREW_REQUEST_FUZZ_PICK) UNIT_OBJECT_REQUEST_TYPES(UNIT_REQUEST_FUZZ_PICK)
        CREW_REQUEST_FUZZ_PICK(AskForJoinUnits, , ) CREW_REQUEST_FUZZ_PICK(AskForCreateUnit, , )};
#undef UNIT_REQUEST_FUZZ_PICK
#undef CREW_REQUEST_FUZZ_PICK

// Whether the id is one of the reference items of the decoded request.
bool CrewRequestFuzzNamesOwnId(NetworkMessageContext &context, const NetworkId &id) {
  const NetworkMessageFormat &format = *context.GetFormat();
  for (int i = 0; i < format.Size(); ++i) {
    NetworkId item;
    if (format[i].type == NDTRef && context.Read(format[i].name.Data(), item) == TMOK && item == id) return true;
  }
  return false;
}

void CrewRequestFuzzRun(const uint8_t *data, size_t size) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    FuzzMessageEndpoint endpoint;
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzVehicle";
    Ref<TransportType> type = new TransportType(cls);
    type->Load(cls, "");
    static Ref<FuzzMessagePersonType> personType = new FuzzMessagePersonType();
    Ref<Person> person = new Person(nullptr, personType, CreateObjectId{});
    endpoint.Know(person.GetRef(), NetworkId{2, 1});
    Ref<Transport> vehicle = new Transport(type, nullptr, true);
    endpoint.Know(vehicle.GetRef(), NetworkId{2, 2});
    endpoint.Know(vehicle->GetTurrets()[0].GetRef(), NetworkId{2, 3});
    Ref<EntityAIFull> full = new EntityAIFull(nullptr, personType, CreateObjectId{});
    endpoint.Know(full.GetRef(), NetworkId{2, 4});
    Ref<EntityAI> entity = new EntityAI(nullptr, personType, CreateObjectId{});
    endpoint.Know(entity.GetRef(), NetworkId{2, 5});
    Ref<AIUnit> unit = new AIUnit(nullptr);
    unit->SetAINetworkId(CrewRequestFuzzBrain);
    endpoint.brain = unit.GetRef();
    endpoint.brainId = CrewRequestFuzzBrain;
    Ref<Object> plain = new Object(nullptr, CreateObjectId{});
    const NetworkId idPlain = plain->GetNetworkId();
    endpoint.objects[{idPlain.creator, idPlain.id}] = plain.GetRef();
    Ref<AIGroup> join = new AIGroup(), group = new AIGroup();
    endpoint.Know(join.GetRef(), NetworkId{2, 7});
    endpoint.Know(group.GetRef(), NetworkId{2, 8});
    Ref<AISubgroup> subgroup = new AISubgroup();
    endpoint.Know(subgroup.GetRef(), NetworkId{2, 9});
    Ref<Fireplace> fireplace = new Fireplace(personType, false);
    endpoint.Know(fireplace.GetRef(), NetworkId{2, 10});

    constexpr size_t count = std::size(CrewRequestFuzzTypes);
    const size_t index = data[0] % count;
    const bool mismatched = (data[0] / count) % 2 == 1;
    const CrewRequestFuzzPick &pick = CrewRequestFuzzTypes[index];
    const NetworkMessageFormat *format = endpoint.GetFormat(pick.type);
    std::unique_ptr<NetworkMessage> message = endpoint.CreateMessage(pick.type);
    std::unique_ptr<NetworkSimpleObject> object = CrewRequestFuzzTypes[mismatched ? (index + 1) % count : index].make();
    if (!format || !message) std::abort();
    NetworkMessageRaw raw(data + 1, int(size - 1));
    if (endpoint.DecodeMessage(*message, raw, *format, pick.type)) {
      NetworkMessageContext received(message.get(), format, NMCCreate, false);
      received.SetComponent(&endpoint);
      const int32_t result = object->TransferMsg(received);
      if (mismatched && result != TMBadMessage) std::abort();
      const auto *request = dynamic_cast<const NetworkMessageRequest *>(message.get());
      if (!request) std::abort();
      const NetworkRequestRoute route = request->RouteBy();
      if (route.kind == NetworkRequestRoute::ToOwner && !CrewRequestFuzzNamesOwnId(received, route.by)) std::abort();
      std::unique_ptr<NetworkMessage> sent = endpoint.CreateMessage(object->GetNMType(NMCCreate));
      NetworkMessageContext sending(sent.get(), endpoint.GetFormat(object->GetNMType(NMCCreate)), NMCCreate, true);
      sending.SetComponent(&endpoint);
      (void)object->TransferMsg(sending);
    }
    object.reset();
    message.reset();
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  return FuzzWithEngineConfigText(CrewRequestFuzzConfig, 200000, [&] {
    CrewRequestFuzzRun(data, size);
    ClearFuzzConfigAndTypes();
  });
}

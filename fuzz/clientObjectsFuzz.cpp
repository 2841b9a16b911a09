// Random sequences of creations, updates, deletions and owner changes with
// random ids (creators 0, 1 and others), client states and update classes,
// handed to the client as received messages. After every step no id is
// held twice across the remote copies and the local records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/fuzzBytes.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace {

// Owns every object that CofCreate hands out as a bare pointer. It is static because the creator
// is a plain function without context, so it outlives a run and must be emptied at the end of
// each.
std::vector<std::unique_ptr<transfertest::TransferTestObject>> &CofMade() {
  static std::vector<std::unique_ptr<transfertest::TransferTestObject>> made;
  return made;
}

// Registered as the creator for NMTCreateVehicle. It takes the id from the message, so the copy
// carries the very id that the input chose, and returns null for a message without the object
// fields.
NetworkObject *CofCreate(NetworkMessageContext &ctx) {
  const auto *data = dynamic_cast<const NetworkMessageNetworkObject *>(ctx.GetNetworkMessage());
  if (!data) return nullptr;
  auto object = std::make_unique<transfertest::TransferTestObject>(NetworkId{data->objectCreator, data->objectId},
                                                                    NMTCreateVehicle);
  // The copy stands for an object of another machine, so it must not count as local.
  object->local = false;
  CofMade().push_back(std::move(object));
  return CofMade().back().get();
}

// Puts the ids of both lists into one, so a clash inside a list and one between the lists are
// found alike. Comparing every pair is affordable because a run has at most 128 steps.
bool CofIdsUnique(NetworkClientEndpoint &client) {
  std::vector<NetworkId> ids;
  for (const NetworkRemoteObjectInfo &entry : client.GetRemoteObjects()) ids.push_back(entry.id);
  for (const NetworkLocalObjectInfo &record : client.GetLocalObjects()) ids.push_back(record.id);
  for (size_t i = 0; i < ids.size(); ++i)
    for (size_t j = i + 1; j < ids.size(); ++j)
      if (ids[i] == ids[j]) return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  servertest::ServerClock clock;
  const RemoteObjectCreator previous = NetworkClientEndpoint::SetRemoteObjectCreator(NMTCreateVehicle, CofCreate);
  {
    // This block ends the client before its creator is restored and the objects it may point to
    // are freed.
    FuzzBytes in(data, size);
    NetworkClientEndpoint client(nullptr, RString("fuzz"), RString());
    // Creator 7 and player 3 are the client's own, and both appear in the tables below, so the
    // input can name the client's own ids and make it the new owner.
    client.SetCreatorId(7);
    client.SetOwnPlayer(3);
    const int32_t creators[] = {0, 1, 5, 7};
    const int32_t states[] = {NCSRoleAssigned, NCSMissionReceived, NCSGameLoaded, NCSBriefingRead, 200, -1};
    const int32_t updates[] = {NMTUpdateVehicle, NMTUpdatePositionVehicle, NMTUpdateDamageVehicle};
    const int32_t owners[] = {3, 4, 1};
    for (int step = 0; step < 128 && in.More(); ++step) {
      const int32_t creator = creators[in.Byte() % 4];
      // Ids run from -1 to 6. So small a range makes repeated ids common: the bytes 1, 3, 1 create
      // object 2 of creator 1, and the same bytes again send a second creation for an id already
      // used.
      const int32_t id = int32_t(in.Byte() % 8) - 1;
      switch (in.Byte() % 6) {
      case 0: client.SetClientState(states[in.Byte() % 6]); break;
      case 1: {
        NetworkMessageCreateVehicle message;
        message.objectCreator = creator, message.objectId = id;
        client.HandleMessage(1, &message, NMTCreateVehicle);
        break;
      }
      case 2: {
        const int cls = in.Byte() % 3;
        NetworkMessageNetworkObject message;
        message.objectCreator = creator, message.objectId = id;
        // OnUpdateObject is called directly, not through HandleMessage, so the context with the
        // format and the component has to be built here. The class index and the message type must
        // come from the same draw.
        NetworkMessageContext ctx(&message, client.GetFormat(updates[cls]), NMCUpdateGeneric, false);
        ctx.SetComponent(&client);
        client.OnUpdateObject(ctx, cls, updates[cls]);
        break;
      }
      case 3: {
        NetworkMessageDeleteObject message;
        message.creator = creator, message.id = id;
        client.HandleMessage(1, &message, NMTDeleteObject);
        break;
      }
      case 4: {
        NetworkMessageChangeOwner message;
        message.creator = creator, message.id = id;
        message.owner = owners[in.Byte() % 3];
        message.disconnected = in.Byte() & 1;
        client.HandleMessage(1, &message, NMTChangeOwner);
        break;
      }
      // Reached by draw 5 alone: a deletion asked for by the client itself instead of by a
      // message.
      default: client.DeleteObject(NetworkId{creator, id}, in.Byte() & 1); break;
      }
      if (!CofIdsUnique(client)) std::abort();
    }
  }
  NetworkClientEndpoint::SetRemoteObjectCreator(NMTCreateVehicle, previous);
  // Comes after the client is gone. Without it the objects of one run would pile up into the next.
  CofMade().clear();
  return 0;
}

// Received marker, flag, ownership, sound, deletion, target, detector,
// command, group, leader and waypoint messages (45 to 48, 58 to 62, 115,
// 125 to 127, 132, 168, 173, 201 to 208, 222) as a peer may send them: the
// first byte picks one of the 25 types, the rest is the received block
// after the header, decoded with the type's format and taken into the
// type's message object (the marker and the waypoint through their nested
// records) against an endpoint that knows a person, an entity, two groups,
// a subgroup, a detector and a brain; a command's content is then read to
// its end, and the object is sent back out into a fresh data object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/fuzzMessageEndpoint.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AI/aiWaypointMessages.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Mission/markerMessages.hpp"

namespace {

template <class T>
std::unique_ptr<NetworkSimpleObject> SharedStateFuzzMake(int32_t) {
  return std::make_unique<T>();
}
std::unique_ptr<NetworkSimpleObject> SharedStateFuzzWaypoint(int32_t type) {
  return std::make_unique<WaypointChangeMessage>(type, nullptr, 0, nullptr);
}

struct SharedStateFuzzPick {
  int32_t type;
  std::unique_ptr<NetworkSimpleObject> (*make)(int32_t);
};

const SharedStateFuzzPick SharedStateFuzzTypes[] = {
    {NMTMarkerCreate, SharedStateFuzzMake<MarkerCreateMessage>},
    {NMTMarkerDelete, SharedStateFuzzMake<MarkerDeleteMessage>},
    {NMTSetFlagOwner, SharedStateFuzzMake<SetFlagOwnerMessage>},
    {NMTSetFlagCarrier, SharedStateFuzzMake<SetFlagCarrierMessage>},
    {NMTChangeOwner, SharedStateFuzzMake<ChangeOwnerMessage>},
    {NMTPlaySound, SharedStateFuzzMake<PlaySoundMessage>},
    {NMTSoundState, SharedStateFuzzMake<SoundStateMessage>},
    {NMTDeleteObject, SharedStateFuzzMake<DeleteObjectMessage>},
    {NMTDeleteCommand, SharedStateFuzzMake<DeleteCommandMessage>},
    {NMTNetworkCommand, SharedStateFuzzMake<NetworkCommandMessage>},
    {NMTShowTarget, SharedStateFuzzMake<ShowTargetMessage>},
    {NMTGroupSynchronization, SharedStateFuzzMake<GroupSynchronizationMessage>},
    {NMTDetectorActivation, SharedStateFuzzMake<DetectorActivationMessage>},
    {NMTGroupRespawnDone, SharedStateFuzzMake<GroupRespawnDoneMessage>},
    {NMTSetRoleIndex, SharedStateFuzzMake<SetRoleIndexMessage>},
    {NMTRevealTarget, SharedStateFuzzMake<RevealTargetMessage>},
    {NMTWaypointCreate, SharedStateFuzzWaypoint},
    {NMTWaypointUpdate, SharedStateFuzzWaypoint},
    {NMTWaypointDelete, SharedStateFuzzWaypoint},
    {NMTHCSetGroup, SharedStateFuzzMake<HCSetGroupMessage>},
    {NMTHCRemoveGroup, SharedStateFuzzMake<HCRemoveGroupMessage>},
    {NMTHCClearGroups, SharedStateFuzzMake<HCClearGroupsMessage>},
    {NMTGroupSetUnconsciousLeader, SharedStateFuzzMake<GroupSetUnconsciousLeaderMessage>},
    {NMTGroupSelectLeader, SharedStateFuzzMake<GroupSelectLeaderMessage>},
    {NMTWaypointsCopy, SharedStateFuzzMake<WaypointsCopyMessage>},
};

// Reads the content as the command handlers do, texts, byte and text
// pairs and runs of bytes in an order the input picks, until a round reads
// nothing; a failed read leaves the position and its target as they were,
// and the position never passes the end.
void SharedStateFuzzReadCommand(NetworkCommandMessage &command, FuzzBytes &order) {
  for (int round = 0; round < 4096; ++round) {
    const int before = command.GetReadPosition();
    const uint8_t pick = order.Byte();
    switch (pick % 3) {
    case 0: (void)command.ReadString(); break;
    case 1: (void)command.ReadByteAndString(); break;
    default: {
      uint8_t target[8] = {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A};
      const int n = (pick / 3) % 9;
      if (!command.Read(target, n)) {
        if (command.GetReadPosition() != before) std::abort();
        for (uint8_t b : target)
          if (b != 0x5A) std::abort();
      }
      break;
    }
    }
    if (command.GetReadPosition() > command.content.Size()) std::abort();
    if (command.GetReadPosition() == before && !order.More()) break;
  }
}

void SharedStateFuzzRun(const uint8_t *data, size_t size) {
  static Ref<FuzzMessagePersonType> type = new FuzzMessagePersonType();
  FuzzMessageEndpoint endpoint;
  const Ref<Person> person = endpoint.Known(new Person(nullptr, type, CreateObjectId{}), NetworkId{2, 1});
  const Ref<EntityAI> entity = endpoint.Known(new EntityAI(nullptr, type, CreateObjectId{}), NetworkId{2, 2});
  const Ref<AIGroup> group = endpoint.Known(new AIGroup(), NetworkId{2, 3});
  const Ref<AIGroup> otherGroup = endpoint.Known(new AIGroup(), NetworkId{2, 4});
  const Ref<AISubgroup> subgroup = endpoint.Known(new AISubgroup(), NetworkId{2, 5});
  const Ref<Detector> detector = endpoint.Known(new Detector(type, nullptr, CreateObjectId{}), NetworkId{2, 6});
  Ref<AIUnit> unit = new AIUnit(nullptr);
  unit->SetAINetworkId(NetworkId{2, 7});
  endpoint.brain = unit.GetRef();
  endpoint.brainId = NetworkId{2, 7};

  const SharedStateFuzzPick &pick = SharedStateFuzzTypes[data[0] % std::size(SharedStateFuzzTypes)];
  std::unique_ptr<NetworkSimpleObject> object = pick.make(pick.type);
  FuzzMessageReceiveAndSend(endpoint, pick.type, data + 1, size - 1, object.get(), [&] {
    if (auto *command = dynamic_cast<NetworkCommandMessage *>(object.get())) {
      FuzzBytes order(data, size);
      SharedStateFuzzReadCommand(*command, order);
    }
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  return FuzzWithQuietFrame(0, [&] { SharedStateFuzzRun(data, size); });
}

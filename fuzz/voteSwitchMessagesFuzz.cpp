// Received mission vote, team switch, arbitration and damage request
// messages as a peer may send them: the first byte picks one of the seven
// types, the rest is the received block after the header, decoded with the
// type's format and taken into the type's message object against an
// endpoint that knows a person, an entity, a group and a brain; the object
// is then sent back out into a fresh data object. A vote progress taken in
// pairs every mission with a count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/fuzzMessageEndpoint.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Network/voteSwitchMessages.hpp"

namespace {

template <class T>
std::unique_ptr<NetworkSimpleObject> VoteSwitchFuzzMake() {
  return std::make_unique<T>();
}

struct VoteSwitchFuzzPick {
  int32_t type;
  std::unique_ptr<NetworkSimpleObject> (*make)();
};

const VoteSwitchFuzzPick VoteSwitchFuzzTypes[] = {
    {NMTVoteMission, VoteSwitchFuzzMake<VoteMissionMessage>},
    {NMTVotingMissionProgress, VoteSwitchFuzzMake<VotingMissionProgressMessage>},
    {NMTAskForTeamSwitch, VoteSwitchFuzzMake<AskForTeamSwitchMessage>},
    {NMTTeamSwitchResult, VoteSwitchFuzzMake<TeamSwitchResultMessage>},
    {NMTFinishTeamSwitch, VoteSwitchFuzzMake<FinishTeamSwitchMessage>},
    {NMTAskForArbitration, VoteSwitchFuzzMake<AskForArbitrationMessage>},
    {NMTAskForApplyDoDamage, VoteSwitchFuzzMake<AskForApplyDoDamageMessage>},
};

void VoteSwitchFuzzRun(const uint8_t *data, size_t size) {
  static Ref<FuzzMessagePersonType> type = new FuzzMessagePersonType();
  FuzzMessageEndpoint endpoint;
  Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
  endpoint.Know(person.GetRef(), NetworkId{2, 1});
  Ref<EntityAI> entity = new EntityAI(nullptr, type, CreateObjectId{});
  endpoint.Know(entity.GetRef(), NetworkId{2, 2});
  Ref<AIGroup> group = new AIGroup();
  endpoint.Know(group.GetRef(), NetworkId{2, 3});
  Ref<AIUnit> unit = new AIUnit(nullptr);
  unit->SetAINetworkId(NetworkId{2, 4});
  endpoint.brain = unit.GetRef();
  endpoint.brainId = NetworkId{2, 4};

  const VoteSwitchFuzzPick &pick = VoteSwitchFuzzTypes[data[0] % std::size(VoteSwitchFuzzTypes)];
  std::unique_ptr<NetworkSimpleObject> object = pick.make();
  FuzzMessageReceiveAndSend(endpoint, pick.type, data + 1, size - 1, object.get(), [&] {
    if (const auto *progress = dynamic_cast<const VotingMissionProgressMessage *>(object.get()))
      if (progress->missions.Size() != progress->missionVotes.Size()) std::abort();
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  return FuzzWithQuietFrame(0, [&] { VoteSwitchFuzzRun(data, size); });
}

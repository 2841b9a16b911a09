// Random selections (18) and team switch messages (217, 218, 219) handed to
// a client whose manager knows a local live person, a remote one, a dead
// one and one without a brain; the ids may also name nothing, the positions
// may be NaN or infinite and the flags anything. No crash, and the persons
// named by a peer that are not local keep their remote player.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"

namespace {

constexpr int32_t CtsfPlayer = 3;
constexpr int CtsfPersons = 4;

class CtsfManager : public NetworkManager {
public:
  NetworkObject *GetNetworkObject(const NetworkId &id) const override {
    for (const auto &[key, object] : objects)
      if (key == id) return object;
    return nullptr;
  }
  int32_t GetRespawnMode() const override { return 4; }
  std::vector<std::pair<NetworkId, NetworkObject *>> objects;
};

NetworkId CtsfId(FuzzBytes &in) {
  // Mostly the known persons' ids, sometimes none or one that names nothing.
  const uint8_t pick = in.Byte();
  if (pick % 8 == 7) return NetworkId{in.Int(), in.Int()};
  if (pick % 8 == 6) return NetworkId{};
  return NetworkId{2, 1 + pick % CtsfPersons};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  servertest::ServerClock clock;
  clienttest::SessionTransportPair pair;
  CtsfManager manager;
  NetworkManager *previous = NetworkManager::SetInstance(&manager);
  {
    FuzzBytes in(data, size);
    pair.nextPlayer = CtsfPlayer;
    NetworkClientEndpoint client(&manager, RString("host"), RString());
    client.SetOwnPlayer(CtsfPlayer);
    clienttest::ReceiveServerFormats(client);
    client.OnClientStateChanged(NCSBriefingRead);
    client.OnServerStateChanged(NSSPlaying);
    Ref<AIGroup> group = new AIGroup(true);
    std::vector<Ref<Person>> persons;
    std::vector<Ref<AIUnit>> units;
    for (int i = 0; i < CtsfPersons; ++i) {
      Ref<Person> person = new Person(nullptr, nullptr, CreateObjectId{});
      person->SetNetworkId({2, i + 1});
      person->SetLocal(i != 1);
      person->SetRemotePlayer(i == 1 ? 40 : 1);
      if (i != 3) {
        Ref<AIUnit> unit = new AIUnit(person);
        unit->SetPlayerRoleIndex(0);
        if (i == 2) unit->SetLifeState(LifeDead);
        person->SetUnit(unit);
        group->AddUnit(unit);
        units.push_back(unit);
      }
      manager.objects.push_back({person->GetNetworkId(), person.GetRef()});
      persons.push_back(person);
    }
    const int32_t types[] = {NMTSelectPlayer, NMTAskForTeamSwitch, NMTTeamSwitchResult, NMTFinishTeamSwitch};
    for (int step = 0; step < 32 && in.More(); ++step) {
      const int32_t type = types[in.Byte() % 4];
      std::unique_ptr<NetworkMessage> message = client.CreateMessage(type);
      if (!message) std::abort();
      const int32_t player = in.Byte() & 1 ? CtsfPlayer : in.Int();
      const bool respawn = in.Byte() & 1;
      if (auto *select = dynamic_cast<NetworkMessageSelectPlayer *>(message.get())) {
        const NetworkId id = CtsfId(in);
        select->player = player;
        select->creator = id.creator;
        select->id = id.id;
        select->position = Vector3P(in.EdgeFloat(), in.EdgeFloat(), in.EdgeFloat());
        select->respawn = respawn;
      } else if (auto *items = dynamic_cast<NetworkMessageTeamSwitchItems *>(message.get())) {
        items->player = player;
        items->from = CtsfId(in);
        items->to = CtsfId(in);
        items->killer = CtsfId(in);
        items->respawn = respawn;
        if (auto *result = dynamic_cast<NetworkMessageTeamSwitchResult *>(items)) result->result = in.Byte() & 1;
      }
      client.HandleMessage(1, message.get(), type);
      // The remote person is the peer's: nothing here changes who plays it.
      if (persons[1]->GetRemotePlayer() != 40) std::abort();
    }
  }
  NetworkManager::SetInstance(previous);
  return 0;
}

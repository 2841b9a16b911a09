// Random sequences of the client's update bookkeeping and scheduling: local
// objects made and destroyed (their records kept), client state changes,
// errors of any value (NaN, infinities, huge), send routines answering -1,
// 0 or 1, transports refusing or giving out repeated ids, completions of any
// id, single updates, frames and time jumps. After every frame the records'
// messages name their objects.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/fuzzBytes.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"

namespace {

constexpr int CusfObjects = 6;

// A local object with a type and an error per class that the input sets.
class CusfObject : public transfertest::TransferTestObject {
public:
  explicit CusfObject(NetworkId id) : TransferTestObject(id, NMTUpdateClientInfo) {}
  int32_t GetNMType(int32_t cls) const override { return types[cls]; }
  float CalculateError(NetworkMessageContext &context) override {
    const int cls = context.GetClass();
    return cls >= 0 && cls < NMCUpdateN ? errors[cls] : 0.0f;
  }
  int32_t types[NMCUpdateN] = {NMTUpdateClientInfo, NMTUpdatePositionMan, NMTUpdateClientInfo};
  float errors[NMCUpdateN] = {1.0f, 1.0f, 1.0f};
};

// A client whose send routine and transport answer what the input says.
class CusfClient : public NetworkClientEndpoint {
public:
  CusfClient() : NetworkClientEndpoint(nullptr, 0) {}
  bool SendMsg(int32_t, NetworkMessageRaw &, int32_t &messageId, int32_t) override {
    messageId = nextId;
    return !refuse;
  }
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    if (answer == -1) return -1;
    if (answer == 0) return 0;
    return NetworkClientEndpoint::SendNetworkMessage(to, message, type, flags);
  }
  int32_t answer = 1;
  int32_t nextId = 1;
  bool refuse = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  servertest::ServerClock clock;
  clienttest::SessionTransportPair pair;
  {
    FuzzBytes in(data, size);
    CusfClient client;
    clienttest::ReceiveServerFormats(client);
    client.GetMessageQueue().Clear();
    client.OnClientStateChanged(NCSBriefingRead);
    std::unique_ptr<CusfObject> objects[CusfObjects];
    const int32_t types[] = {NMTUpdateClientInfo, NMTUpdatePositionMan, -1, 234};
    const int32_t states[] = {NCSRoleAssigned, NCSMissionReceived, NCSGameLoaded, NCSBriefingRead};
    const int32_t ids[] = {0, 1, 2, 3, -1};
    int32_t serial = 0;
    for (int step = 0; step < 96 && in.More(); ++step) {
      const int slot = in.Byte() % CusfObjects;
      const int cls = in.Byte() % NMCUpdateN;
      switch (in.Byte() % 10) {
      case 0:
        if (!objects[slot]) {
          objects[slot] = std::make_unique<CusfObject>(NetworkId{2, ++serial});
          client.AddLocalObjectInfo(objects[slot].get());
        }
        break;
      case 1: objects[slot].reset(); break;
      case 2: client.OnClientStateChanged(states[in.Byte() % 4]); break;
      case 3:
        if (objects[slot]) objects[slot]->errors[cls] = in.EdgeFloat();
        break;
      case 4:
        if (objects[slot]) objects[slot]->types[cls] = types[in.Byte() % 4];
        break;
      case 5:
        client.answer = int32_t(in.Byte() % 3) - 1;
        client.nextId = ids[in.Byte() % 5];
        client.refuse = in.Byte() % 4 == 0;
        break;
      case 6:
        if (objects[slot]) client.UpdateObject(objects[slot].get(), cls, in.Byte() & 3);
        break;
      case 7: client.OnSendComplete(uint32_t(ids[in.Byte() % 5]), in.Byte() & 1); break;
      case 8:
        clock.now += int32_t(in.Byte()) * 40;
        client.CheckPendingUpdates();
        break;
      default:
        client.PrepareNextUpdate();
        if (!client.CheckLocalObjectMessages()) std::abort();
        break;
      }
    }
    client.PrepareNextUpdate();
    if (!client.CheckLocalObjectMessages()) std::abort();
  }
  return 0;
}

// A client driven by the input through server states, client states the
// server forces, its own state changes, session ends with their reasons
// and frames: nothing crashes and the client state stays within 0..12.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzzBytes.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  servertest::ServerClock clock;
  clienttest::SessionTransportPair pair;
  FuzzBytes in(data, size);
  pair.nextPlayer = in.Byte() & 1 ? 2 : 3;
  NetworkClientEndpoint client(nullptr, RString("fuzz"), RString());
  clienttest::ReceiveServerFormats(client);
  for (int step = 0; step < 64 && in.More(); ++step) {
    const uint8_t kind = in.Byte();
    switch (kind % 5) {
    case 0: client.OnServerStateChanged(in.Byte() % 10); break;
    case 1: client.OnClientStateChanged(in.Byte() % 13); break;
    case 2: client.SetClientState(in.Byte() % 13); break;
    case 3:
      if (clienttest::PairClientTransport *transport = pair.client) {
        transport->sessionEnded = true;
        transport->endReason = in.Byte() % 10;
        transport->kickReason = "%s%n";
      }
      break;
    default:
      clock.now += in.Byte() * 100;
      client.OnUpdate();
      client.GetMessageQueue().Clear();
      break;
    }
    if (client.GetClientState() < NCSNone || client.GetClientState() > NCSDebriefingRead) std::abort();
  }
  return 0;
}

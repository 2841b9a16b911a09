// Arbitrary chat lines beginning "#" typed in arbitrary rights (game
// master, voted, hosting) with a few players known: every such line is
// consumed, a line without the mark is not, and no network command goes
// out without the right its code needs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"

namespace {
class ChatFuzzManager : public NetworkManager {
public:
  bool HasServer() const override { return host; }
  bool host = false;
};

// Whether the network command code may be sent with the rights.
bool ChatFuzzAllowed(int32_t code, bool master, bool host) {
  switch (code) {
  case 0:
  case 11: return true;
  case 3:
  case 16:
  case 18: return master || host;
  case 2:
  case 4:
  case 5:
  case 6:
  case 7:
  case 8:
  case 9:
  case 15:
  case 21:
  case 23: return master;
  default: return false;
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  servertest::ServerClock clock;
  clienttest::SessionTransportPair pair;
  FuzzBytes in(data, size);
  const uint8_t rights = in.Byte();
  ChatFuzzManager manager;
  manager.host = rights & 4;
  NetworkClientEndpoint client(&manager, RString("fuzz"), RString());
  clienttest::ReceiveServerFormats(client);
  client.SetGameMaster(rights & 1, rights & 2);
  const char *names[] = {"Alice", "bob", "3", ""};
  for (int i = 0; i < 4; ++i) {
    PlayerIdentity identity;
    identity.player = 10 + i;
    identity.playerid = in.Byte() % 8;
    identity.name = names[i];
    identity.id = "%s%n";
    identity.rights = in.Byte();
    client.GetIdentities().Add(identity);
  }
  std::string line = "#";
  while (in.More()) line += char(in.Byte());
  const bool master = rights & 1;
  if (!client.ProcessChatCommand(RString(line.c_str()))) std::abort();
  if (client.ProcessChatCommand(RString(line.c_str() + 1)) != (line.size() > 1 && line[1] == '#')) std::abort();
  for (const NetworkQueuedMessage &entry : client.GetMessageQueue()) {
    if (entry.type != NMTNetworkCommand) continue;
    const auto &command = static_cast<const NetworkMessageNetworkCommand &>(*entry.message);
    if (!ChatFuzzAllowed(command.type, master, manager.host)) std::abort();
  }
  return 0;
}

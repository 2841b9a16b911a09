// The server's players driven by the input: connections (ids, names and
// mods of arbitrary bytes up to 4 KB), deletions, identities with squads
// whose nick and picture hold separators, dots and drive letters, and
// frames, in the order the input gives. The names of the records stay
// unique without regard to case, and every custom file the server would
// send lies in the session's temporary folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz/fuzzBytes.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/squadCheck.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace {

class PlayersFuzzServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  void SendCustomFile(int32_t, const RString &source, const RString &destination) override {
    const std::string tmp = GetNetworkTmpDir().Data();
    const std::string path = source.Data();
    if (path.compare(0, tmp.size(), tmp) != 0 || path.find("..") != std::string::npos) std::abort();
  }
};

// A text of up to 4 KB: mostly short ones from a small alphabet (so that
// names clash), sometimes raw bytes.
std::string PlayersFuzzText(FuzzBytes &in) {
  static const char alphabet[] = {'a', 'B', '.', '\\', '/', ':', ' ', '(', '2', ')'};
  const uint8_t kind = in.Byte();
  std::string text;
  if (kind % 4 == 0) {
    const int length = (in.Byte() << 4 | in.Byte() >> 4) % 4097;
    for (int i = 0; i < length && in.More(); ++i) text += char(in.Byte() | 1);
  } else {
    const int length = kind % 6;
    for (int i = 0; i < length; ++i) text += alphabet[in.Byte() % sizeof alphabet];
  }
  return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  servertest::ServerClock clock;
  FuzzBytes in(data, size);
  PlayersFuzzServer server(nullptr, RString("fuzz"), RString(), 64, 0);
  for (int step = 0; step < 64 && in.More(); ++step) {
    const int32_t player = 2 + in.Byte() % 8;
    switch (in.Byte() % 5) {
    case 0: {
      const std::string name = PlayersFuzzText(in);
      const std::string mods = PlayersFuzzText(in);
      clock.transport->connections.push_back({player, bool(in.Byte() & 1), false, name, mods});
      break;
    }
    case 1: clock.transport->deletions.push_back(player); break;
    case 2: {
      PlayerIdentity identity;
      identity.player = player;
      identity.name = RString(PlayersFuzzText(in).c_str());
      identity.version = in.Int();
      Ref<SquadIdentity> squad;
      if (in.Byte() & 1) {
        squad = new SquadIdentity;
        squad->id = RString(PlayersFuzzText(in).c_str());
        squad->nick = RString(PlayersFuzzText(in).c_str());
        squad->picture = RString(PlayersFuzzText(in).c_str());
      }
      server.AddIdentity(identity, squad);
      break;
    }
    case 3: server.SetSessionLocked(in.Byte() & 1); break;
    default:
      clock.now += in.Byte() * 1000;
      clock.tick += uint32_t(in.Byte()) * 1000;
      server.OnUpdate();
      break;
    }
  }
  server.OnUpdate();
  std::set<std::string> names;
  for (const NetworkPlayerInfo &info : server.GetPlayers()) {
    std::string folded = info.name.Data() ? info.name.Data() : "";
    for (char &c : folded) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (!names.insert(folded).second) std::abort();
  }
  return 0;
}

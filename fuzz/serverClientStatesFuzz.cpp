// Random client-state reports (0 to 12 and out of range) from random
// players, known and unknown, in random server states, and random
// PlayerRoleUpdate messages (indexes, players, life states). After every
// step each role's player is a present player or 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzBytes.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

// Drives one NetworkServer through at most 96 steps chosen by the input, each working on the state
// the earlier ones left. Four players and six AI roles are set up first. A step then changes the
// server state, reports a client state, sends a role update or has the server choose a role by
// player name, and the role list is checked against the player records before the next step.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  servertest::ServerClock clock;
  FuzzBytes in(data, size);
  NetworkServer server(nullptr, RString("fuzz"), RString(), 32, 0);
  const int32_t players[] = {2, 3, 4, 5};
  for (int32_t player : players) server.AddPlayerInfo(player, false, RString(("P" + std::to_string(player)).c_str()));
  for (int i = 0; i < 6; ++i) {
    PlayerRole role;
    // Sides run 0, 1, 9, 0, 1, 9, so two roles share each side.
    role.side = i % 3 == 2 ? 9 : i % 3;
    role.player = PlayerRole::AIPlayer;
    server.GetRoles().Add(role);
  }
  const int32_t senders[] = {2, 3, 4, 5, 9, 1};
  for (int step = 0; step < 96 && in.More(); ++step) {
    switch (in.Byte() % 4) {
    case 0: server.SetServerState(int32_t(in.Byte() % 12)); break;
    case 1: {
      const int32_t state = in.Byte() % 4 == 0 ? in.Int() : int32_t(in.Byte() % 13);
      server.OnClientStateChanged(senders[in.Byte() % 6], state);
      break;
    }
    case 2: {
      Ref<NetworkMessage> message(new NetworkMessagePlayerRoleUpdate);
      auto *update = static_cast<NetworkMessagePlayerRoleUpdate *>(message.GetRef());
      // The small values are 0 to 7 against six roles, so 6 and 7 fall just past the list's end.
      update->index = in.Byte() % 4 == 0 ? in.Int() : int32_t(in.Byte() % 8);
      update->player = in.Byte() % 4 == 0 ? in.Int() : senders[in.Byte() % 6];
      update->lifeState = int32_t(in.Byte() % 7);
      server.OnPlayerRoleUpdate(senders[in.Byte() % 6], NMTPlayerRoleUpdate, message);
      break;
    }
    default: (void)server.ChooseRole(RString("P3")); break;
    }
    for (const PlayerRole &role : server.GetRoles())
      if (role.player != PlayerRole::AIPlayer && !server.GetPlayerInfo(role.player)) std::abort();
  }
  return 0;
}

// Random sequences of the server's update bookkeeping: updates accepted
// from owners and others, SendUpdate to random players, flushes of queue
// items with random ids (0xFFFFFFFF and repeats among them), completions
// of random ids, record deletions and time jumps. After every step the
// pending list agrees with the update infos.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/squadCheck.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  servertest::ServerClock clock;
  clock.makeTransport = false;
  SetNetworkTmpName("TmpFuzz");
  {
    FuzzBytes in(data, size);
    NetworkServer server(nullptr, RString(), RString(), 8, 0);
    const int32_t players[] = {2, 5, 6, 7};
    for (int32_t player : players) server.AddPlayerInfo(player, false, RString(("P" + std::to_string(player)).c_str()));
    server.SetServerState(NSSPlaying);
    const uint32_t ids[] = {1, 2, 3, 0xFFFFFFFFu};
    for (int step = 0; step < 64 && in.More(); ++step) {
      const int32_t player = players[in.Byte() % 4];
      const NetworkId object{5, int32_t(in.Byte() % 4)};
      const int32_t cls = in.Byte() % NMCUpdateN;
      switch (in.Byte() % 7) {
      case 0: server.CreateObjectInfo(object, players[in.Byte() % 4], nullptr, -1); break;
      case 1: {
        Ref<NetworkMessage> update(server.CreateMessage(NMTUpdatePositionMan).release());
        update->time = int32_t(in.Byte()) * 10;
        update->encodedSize = in.Byte();
        server.UpdateObject(object, player, update, NMTUpdatePositionMan, cls);
        break;
      }
      case 2:
        if (NetworkPlayerInfo *info = server.GetPlayerInfo(player))
          server.SendUpdate(*info, server.FindObjectInfo(object), cls, in.Byte() & NMFGuaranteed);
        break;
      case 3:
        if (NetworkPlayerInfo *info = server.GetPlayerInfo(player)) {
          AutoArray<NetworkQueuedMessage> &queue =
              in.Byte() & 1 ? info->_messageQueue : info->_messageQueueNonGuaranteed;
          if (queue.Size() > 0) {
            const NetworkQueuedMessage item = queue[0];
            queue.Delete(0);
            server.OnQueuedMessageSent(ids[in.Byte() % 4], item);
          }
        }
        break;
      case 4: server.OnSendComplete(ids[in.Byte() % 4], in.Byte() & 1); break;
      case 5: server.DeleteObjectInfo(object); break;
      default:
        clock.now += int32_t(in.Byte()) * 40;
        server.CheckPendingMessages();
        break;
      }
      if (!server.CheckIntegrityOfPendingMessages()) std::abort();
    }
  }
  SetNetworkTmpName(RString());
  return 0;
}

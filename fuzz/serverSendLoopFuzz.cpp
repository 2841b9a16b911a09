// Random frames of the server's send loop and its ownership changes:
// effect messages (explosions with any ammunition name, weapon fire with
// any "visible", at any position, NaN and infinities among them) from
// random players, objects with random owners and current updates (subgroup
// updates naming groups and units, transport updates naming drivers and
// cargo), random persons, units, groups and camera positions, and among
// the frames group transfers, owner changes, players leaving, completions
// of random transport ids and the end of the game. After every step the
// pending list agrees with the update infos, every delayed importance is
// finite, and each player's ranked candidates are in order.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/squadCheck.hpp"
#include "lib/Vehicles/transportMessages.hpp"
#include "lib/Vehicles/weaponCargoMessages.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace {

// The least subgroup update (82): its group and units.
class FuzzSubgroupUpdate : public NetworkMessage {
public:
  size_t GetSize() const override { return sizeof(*this); }
  NetworkId group;
  AutoArray<NetworkId> units;
};

void RegisterSubgroupUpdate() {
  static const bool registered = [] {
    RegisterNetworkMessageType(
        NMTUpdateAISubgroup, NMCUpdateGeneric,
        [] { return std::unique_ptr<NetworkMessage>(new FuzzSubgroupUpdate); },
        [](int32_t, NetworkMessageFormat &format) {
          format.Add("group", NDTRef, NCTNone, NetworkId{});
          format.Add("units", NDTRefArray, NCTNone, AutoArray<NetworkId>());
          format.SetItemOffset("group", &FuzzSubgroupUpdate::group);
          format.SetItemOffset("units", &FuzzSubgroupUpdate::units);
        });
    return true;
  }();
  (void)registered;
}

NetworkId AnyId(FuzzBytes &in) { return NetworkId{int32_t(in.Byte() % 3) * 5, int32_t(in.Byte() % 6)}; }

Vector3P AnyPosition(FuzzBytes &in) { return Vector3P(in.EdgeFloat(), in.EdgeFloat(), in.EdgeFloat()); }

bool Sound(NetworkServer &server) {
  if (!server.CheckIntegrityOfPendingMessages()) return false;
  for (NetworkPlayerInfo &player : server.GetPlayers()) {
    for (const Ref<DelayedMessageInfo> &record : player.delayedMessages)
      if (!record || !std::isfinite(record->error)) return false;
    NetworkServer::UpdateCandidates candidates;
    server.RankUpdates(candidates, player);
    for (int i = 0; i < candidates.Size(); ++i) {
      if (std::isnan(candidates[i].error)) return false;
      if (i > 0 && candidates[i - 1].error < candidates[i].error) return false;
    }
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  RegisterSubgroupUpdate();
  servertest::ServerClock clock;
  SetNetworkTmpName("TmpFuzz");
  {
    FuzzBytes in(data, size);
    NetworkServer server(nullptr, RString("t"), RString(), 8, 0);
    // No manager holds a bot client here: player 2 has no record, so what
    // passes to it is only recorded.
    const int32_t players[] = {3, 5, 6, 7};
    for (int32_t player : players) server.AddPlayerInfo(player, false, RString(("P" + std::to_string(player)).c_str()));
    server.SetServerState(NSSPlaying);
    for (NetworkPlayerInfo &player : server.GetPlayers()) player.clientState = NCSBriefingRead;
    const char *const ammo[] = {"", "Shell", "..\\x", "FuelExplosion"};
    for (int step = 0; step < 48 && in.More(); ++step) {
      const int32_t player = players[in.Byte() % 4];
      switch (in.Byte() % 10) {
      case 0: {
        const int32_t type = in.Byte() & 1 ? NMTFireWeapon : NMTExplosionDamageEffects;
        Ref<NetworkMessage> message(server.CreateMessage(type).release());
        if (!message) break;
        if (auto *fire = dynamic_cast<NetworkMessageFireWeapon *>(message.GetRef())) {
          fire->visible = in.EdgeFloat();
          fire->pos = AnyPosition(in);
        } else if (auto *explosion = dynamic_cast<NetworkMessageExplosionDamageEffects *>(message.GetRef())) {
          explosion->type = ammo[in.Byte() % 4];
          explosion->pos = AnyPosition(in);
        }
        server.HandleMessage(player, message.GetRef(), type);
        break;
      }
      case 1: {
        NetworkObjectInfo *object = server.CreateObjectInfo(AnyId(in), players[in.Byte() % 4], nullptr, -1);
        const int32_t kind = in.Byte() % 4;
        const int32_t type = kind == 0 ? NMTUpdateAISubgroup
                             : kind == 1 ? NMTUpdateTransport
                             : kind == 2 ? NMTUpdateTurret
                                         : NMTUpdatePositionMan;
        Ref<NetworkMessage> update(server.CreateMessage(type).release());
        if (!update) break;
        update->time = int32_t(in.Byte()) * 10;
        update->encodedSize = in.Byte() * 3;
        if (auto *subgroup = dynamic_cast<FuzzSubgroupUpdate *>(update.GetRef())) {
          subgroup->group = AnyId(in);
          for (int n = in.Byte() % 4; n > 0; --n) subgroup->units.Add(AnyId(in));
        } else if (auto *transport = dynamic_cast<NetworkMessageUpdateTransport *>(update.GetRef())) {
          transport->driver = AnyId(in);
          if (in.Byte() & 1) transport->manCargo.Add(AnyId(in));
          transport->objectPosition = AnyPosition(in);
        } else if (auto *turret = dynamic_cast<NetworkMessageUpdateTurret *>(update.GetRef())) {
          turret->gunner = AnyId(in);
        }
        // Sometimes a message of another data class than its type's.
        const int32_t cls = type == NMTUpdatePositionMan ? int32_t(NMCUpdatePosition) : int32_t(NMCUpdateGeneric);
        const int32_t stored = in.Byte() % 8 == 0 ? NMTUpdateTransport : type;
        object->current[cls] = {stored, object->owner, update};
        break;
      }
      case 2:
        if (NetworkPlayerInfo *info = server.GetPlayerInfo(player)) {
          info->person = AnyId(in);
          info->unit = AnyId(in);
          info->group = AnyId(in);
          info->cameraPosition = AnyPosition(in);
          if (in.Byte() % 4 == 0) info->clientState = NCSGameLoaded + int32_t(in.Byte() % 2);
        }
        break;
      case 3: server.GetUnitPersons().Add({AnyId(in), AnyId(in)}); break;
      case 4: server.TransferGroup(AnyId(in), AnyId(in)); break;
      case 5: server.ChangeOwner(AnyId(in), players[in.Byte() % 4], players[in.Byte() % 4]); break;
      case 6: server.CleanupPlayer(player, AnyId(in)); break;
      case 7: server.OnSendComplete(uint32_t(in.Byte() % 8), in.Byte() & 1); break;
      case 8:
        if (in.Byte() % 8 == 0) server.DestroyObjects();
        else server.DeleteObject(AnyId(in));
        break;
      default:
        Glob().time += int32_t(in.Byte()) * 100;
        clock.now += int32_t(in.Byte()) * 40;
        server.SendMessages();
        break;
      }
      if (!Sound(server)) std::abort();
    }
  }
  Glob().time = 0;
  SetNetworkTmpName(RString());
  return 0;
}

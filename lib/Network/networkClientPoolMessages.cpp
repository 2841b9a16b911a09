// The client's handling of the briefing's pool exchange: the server's
// grants to this machine's units and the entries and pool halves it
// relays, handed to the open briefing. Names come from a peer: a weapon
// name without a class of the configuration, or a magazine without a
// type, grants nothing and adds no bank record.
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Network/gearPoolMessages.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/briefingDisplays.hpp"
#include "lib/Ui/poolExchange.hpp"

bool NetworkClientEndpoint::IsPoolMessageType(int32_t type) {
  switch (type) {
  case NMTPoolReplaceWeapon:
  case NMTPoolReplaceMagazine:
  case NMTUpdateWeaponsInfo:
  case NMTUpdateWeaponsPool:
  case NMTUpdateMagazinesPool: return true;
  default: return false;
  }
}

void NetworkClientEndpoint::HandlePoolMessage(int32_t type, NetworkMessageContext &ctx) {
  switch (type) {
  case NMTPoolReplaceWeapon: {
    PoolReplaceWeaponMessage grant;
    if (TransferFailed(grant.TransferMsg(ctx)) || grant.weapon.IsEmpty()) return;
    const Ref<WeaponType> weapon = WeaponTypes().NewConfigured(grant.weapon.Data());
    if (!weapon) return;
    PoolWeaponGranted(ctx.FindBrain(NetworkId{grant.creator, grant.id}), weapon, grant.slot);
    return;
  }
  case NMTPoolReplaceMagazine: {
    PoolReplaceMagazineMessage grant;
    if (TransferFailed(grant.TransferMsg(ctx)) || !grant.magazine || !grant.magazine->GetType()) return;
    PoolMagazineGranted(ctx.FindBrain(NetworkId{grant.creator, grant.id}), grant.magazine, grant.slot);
    return;
  }
  case NMTUpdateWeaponsInfo: ReceiveWeaponsInfo(ctx); return;
  case NMTUpdateWeaponsPool: ReceiveWeaponsPool(ctx); return;
  case NMTUpdateMagazinesPool: ReceiveMagazinesPool(ctx); return;
  default: return;
  }
}

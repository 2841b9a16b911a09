// The supply store in its entity's update: the message (145) with the three
// amounts and the served and reserving entities, its transfer and errors.
// Amounts come from peers: one that is not a finite number is refused.
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Network/networkManager.hpp"

namespace {

constexpr float SupplyNetAmountError = 0.001f;
constexpr float SupplyNetRefError = 100.0f;

// The id a link is sent as; a linked object without a network id is
// reported and sent as null.
NetworkId SupplyNetIdOf(const EntityAIFull *entity) { return NetworkSentRefId(entity); }

// The entity a received id names; null for the null id, an unknown id or
// an object that is no entity with weapons.
EntityAIFull *SupplyNetEntityOf(const NetworkId &id) {
  if (id == NetworkId{}) return nullptr;
  return dynamic_cast<EntityAIFull *>(NetworkManager::GetInstance().GetObject(id));
}

// A null link equals any id of creator 0.
bool SupplyNetSameRef(const EntityAIFull *entity, const NetworkId &id) {
  if (!entity) return id.creator == 0;
  return entity->GetNetworkId() == id;
}

bool SupplyNetSameId(const NetworkId &a, const NetworkId &b) {
  if (a.creator == 0 && b.creator == 0) return true;
  return a == b;
}

// Reads one amount; a value that is not finite leaves the store's and marks
// the transfer as refused.
TMError SupplyNetAmount(NetworkMessageContext &context, const char *name, float &amount, bool &refused) {
  if (context.IsSending()) return context.Transfer(name, amount);
  float value = amount;
  const TMError e = context.Transfer(name, value);
  if (e != TMOK) return e;
  if (!std::isfinite(value)) {
    refused = true;
    return TMOK;
  }
  amount = value;
  return TMOK;
}

} // namespace

void NetworkMessageUpdateSupply::DefineMessageFormat(int32_t, NetworkMessageFormat &format) {
  using namespace NetworkErrorType;
  format.Add("fuelCargo", NDTFloat, NCTNone, 0.0f, AbsDif, SupplyNetAmountError);
  format.Add("repairCargo", NDTFloat, NCTNone, 0.0f, AbsDif, SupplyNetAmountError);
  format.Add("ammoCargo", NDTFloat, NCTNone, 0.0f, AbsDif, SupplyNetAmountError);
  format.Add("supplying", NDTRef, NCTNone, NetworkId{}, NotEqual, SupplyNetRefError);
  format.Add("alloc", NDTRef, NCTNone, NetworkId{}, NotEqual, SupplyNetRefError);
  format.SetItemOffset("fuelCargo", &NetworkMessageUpdateSupply::fuelCargo);
  format.SetItemOffset("repairCargo", &NetworkMessageUpdateSupply::repairCargo);
  format.SetItemOffset("ammoCargo", &NetworkMessageUpdateSupply::ammoCargo);
  format.SetItemOffset("supplying", &NetworkMessageUpdateSupply::supplying);
  format.SetItemOffset("alloc", &NetworkMessageUpdateSupply::alloc);
}

float NetworkMessageUpdateSupply::CalculateError(const NetworkMessage &other) const {
  const auto *old = dynamic_cast<const NetworkMessageUpdateSupply *>(&other);
  if (!old) return 0.0f;
  float error = SupplyNetAmountError * (std::fabs(fuelCargo - old->fuelCargo) +
                                        std::fabs(repairCargo - old->repairCargo) +
                                        std::fabs(ammoCargo - old->ammoCargo));
  if (!SupplyNetSameId(supplying, old->supplying)) error += SupplyNetRefError;
  if (!SupplyNetSameId(alloc, old->alloc)) error += SupplyNetRefError;
  return error;
}

int32_t Supply::TransferMsg(NetworkMessageContext &context) {
  // A nested message of another data class carries no supply state.
  if (!dynamic_cast<NetworkMessageUpdateSupply *>(context.GetNetworkMessage())) return TMBadMessage;
  bool refused = false;
  if (const TMError e = SupplyNetAmount(context, "fuelCargo", _fuelCargo, refused); TransferFailed(e)) return e;
  if (const TMError e = SupplyNetAmount(context, "repairCargo", _repairCargo, refused); TransferFailed(e)) return e;
  if (const TMError e = SupplyNetAmount(context, "ammoCargo", _ammoCargo, refused); TransferFailed(e)) return e;
  if (context.IsSending()) {
    NetworkId supplying = SupplyNetIdOf(GetSupplying());
    NetworkId alloc = SupplyNetIdOf(GetAllocated());
    if (const TMError e = context.Transfer("supplying", supplying); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("alloc", alloc); TransferFailed(e)) return e;
    return TMOK;
  }
  NetworkId supplying, alloc;
  if (const TMError e = context.Transfer("supplying", supplying); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("alloc", alloc); TransferFailed(e)) return e;
  _supplying = SupplyNetEntityOf(supplying);
  _alloc = SupplyNetEntityOf(alloc);
  return refused ? TMBadValue : TMOK;
}

float Supply::CalculateError(NetworkMessageContext &context) const {
  const auto *message = dynamic_cast<const NetworkMessageUpdateSupply *>(context.GetNetworkMessage());
  if (!message) return 0.0f;
  float error = SupplyNetAmountError * (std::fabs(_fuelCargo - message->fuelCargo) +
                                        std::fabs(_repairCargo - message->repairCargo) +
                                        std::fabs(_ammoCargo - message->ammoCargo));
  if (!SupplyNetSameRef(GetSupplying(), message->supplying)) error += SupplyNetRefError;
  if (!SupplyNetSameRef(GetAllocated(), message->alloc)) error += SupplyNetRefError;
  return error;
}

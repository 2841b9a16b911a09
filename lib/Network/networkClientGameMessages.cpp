// The client's handling of the server's messages that call one operation of
// the game: requests that the owner of an object carries out and the
// changes of a group's waypoints. The ids come from other peers: a request
// naming an object that this machine does not know or does not own does
// nothing, and received numbers that become positions or forces are used
// only when finite.
#include <cmath>
#include <initializer_list>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiWaypointMessages.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/gearPoolMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Vehicles/crewWeaponRequests.hpp"
#include "lib/Vehicles/weaponCargoMessages.hpp"

namespace {
// The object when this machine owns it; null otherwise.
template <class T>
T *ClientGameLocalObject(T *object) {
  return object && object->IsLocal() ? object : nullptr;
}

// A row whose transfer is all there is to it: the message object takes
// the members, and nothing else is called.
template <class Message>
void ClientGameTransferOnly(NetworkMessageContext &ctx) {
  Message message;
  (void)message.TransferMsg(ctx);
}

bool ClientGameFinite(std::initializer_list<float> values) {
  for (float value : values)
    if (!std::isfinite(value)) return false;
  return true;
}
} // namespace

NetworkObject *NetworkClientEndpoint::GetObject(const NetworkId &id) const {
  return NetworkManager::GetInstance().GetNetworkObject(id);
}

bool NetworkClientEndpoint::IsGameMessageType(int32_t type) {
  switch (type) {
  case NMTAskForAmmo:
  case NMTUpdateWeapons:
  case NMTSetFlagOwner:
  case NMTSetFlagCarrier:
  case NMTAskForActivateMine:
  case NMTAskForInflameFire:
  case NMTCancelTakeFlag:
  case NMTSetRoleIndex:
  case NMTAskForFireWeapon:
  case NMTAskForDamage:
  case NMTAskForSetDamage:
  case NMTAskForAddImpulse:
  case NMTAskForMoveVector:
  case NMTAskForMoveMatrix:
  case NMTWaypointCreate:
  case NMTWaypointUpdate:
  case NMTAskForAnimationPhase:
  case NMTAskForApplyDoDamage:
  case NMTWaypointDelete:
  case NMTAttachObject:
  case NMTDetachObject:
  case NMTSelectPlayer:
  case NMTAskForTeamSwitch:
  case NMTTeamSwitchResult:
  case NMTFinishTeamSwitch: return true;
  default: return false;
  }
}

// The message is of the type's data class (checked by the dispatch).
void NetworkClientEndpoint::HandleGameMessage(int32_t type, NetworkMessageContext &ctx) {
  switch (type) {
  case NMTSelectPlayer:
  case NMTAskForTeamSwitch:
  case NMTTeamSwitchResult:
  case NMTFinishTeamSwitch: HandleTeamSwitchMessage(type, ctx); return;
  case NMTAskForAmmo: ClientGameTransferOnly<AskForAmmoMessage>(ctx); return;
  case NMTUpdateWeapons: ClientGameTransferOnly<UpdateWeaponsMessage>(ctx); return;
  case NMTSetFlagOwner: ClientGameTransferOnly<SetFlagOwnerMessage>(ctx); return;
  case NMTSetFlagCarrier: ClientGameTransferOnly<SetFlagCarrierMessage>(ctx); return;
  case NMTAskForActivateMine: ClientGameTransferOnly<AskForActivateMineMessage>(ctx); return;
  case NMTAskForInflameFire: ClientGameTransferOnly<AskForInflameFireMessage>(ctx); return;
  case NMTCancelTakeFlag: ClientGameTransferOnly<CancelTakeFlagMessage>(ctx); return;
  case NMTSetRoleIndex: ClientGameTransferOnly<SetRoleIndexMessage>(ctx); return;
  case NMTAskForFireWeapon: ClientGameTransferOnly<AskForFireWeaponMessage>(ctx); return;
  case NMTAskForDamage: {
    // The owner works out the hit and applies it, telling the others.
    AskForDamageMessage ask;
    if (TransferFailed(ask.TransferMsg(ctx))) return;
    Object *object = ClientGameLocalObject(ask.who.GetLink());
    if (!object || !ask.modelPos.IsFinite() || !ask.originDir.IsFinite() || !ClientGameFinite({ask.val, ask.valRange}))
      return;
    DamageResult result;
    object->DirectHit(result, ask.modelPos, ask.val, ask.valRange, ask.ammo, ask.originDir);
    object->DoDamage(result, ask.owner.GetLink(), ask.ammo);
    return;
  }
  case NMTAskForSetDamage: {
    AskForSetDamageMessage ask;
    if (TransferFailed(ask.TransferMsg(ctx))) return;
    if (Object *object = ClientGameLocalObject(ask.who.GetLink()))
      if (std::isfinite(ask.dammage)) object->SetDamageWithEffects(ask.dammage);
    return;
  }
  case NMTAskForAddImpulse: {
    AskForAddImpulseMessage ask;
    if (TransferFailed(ask.TransferMsg(ctx))) return;
    if (Entity *entity = ClientGameLocalObject(ask.vehicle.GetLink()))
      if (ask.force.IsFinite() && ask.torque.IsFinite()) entity->AddImpulse(ask.force, ask.torque);
    return;
  }
  case NMTAskForMoveVector: {
    AskForMoveVectorMessage ask;
    if (TransferFailed(ask.TransferMsg(ctx))) return;
    if (Object *object = ClientGameLocalObject(ask.vehicle.GetLink()))
      if (ask.pos.IsFinite()) object->Move(ask.pos);
    return;
  }
  case NMTAskForMoveMatrix: {
    AskForMoveMatrixMessage ask;
    if (TransferFailed(ask.TransferMsg(ctx))) return;
    const Matrix4P transform(ask.orient, ask.pos);
    if (Object *object = ClientGameLocalObject(ask.vehicle.GetLink()))
      if (transform.IsFinite()) object->Move(transform);
    return;
  }
  case NMTAskForAnimationPhase: {
    AskForAnimationPhaseMessage ask;
    if (TransferFailed(ask.TransferMsg(ctx))) return;
    if (Entity *entity = ClientGameLocalObject(ask.vehicle.GetLink()))
      if (std::isfinite(ask.phase) && ask.animation.Data()) entity->SetAnimationPhase(ask.animation.Data(), ask.phase);
    return;
  }
  case NMTAskForApplyDoDamage: {
    // A result worked out by the machine that saw the hit: applied here
    // without telling the others again.
    AskForApplyDoDamageMessage ask;
    if (TransferFailed(ask.TransferMsg(ctx))) return;
    Object *object = ClientGameLocalObject(ask.who.GetLink());
    if (!object || !std::isfinite(ask.damage)) return;
    DamageResult result;
    result.total = ask.damage;
    for (float hit : ask.hits) {
      if (!std::isfinite(hit)) return;
      result.hits.Add(hit);
    }
    object->ApplyDamageResult(result, ask.owner.GetLink(), ask.ammo);
    return;
  }
  case NMTAttachObject: {
    // The attachment flags have no counterpart in the entity's attachment.
    AttachObjectMessage ask;
    if (TransferFailed(ask.TransferMsg(ctx))) return;
    Object *target = ask.attachTo.GetLink();
    if (Entity *entity = dynamic_cast<Entity *>(ClientGameLocalObject(ask.obj.GetLink())))
      if (target && ask.pos.IsFinite()) entity->AttachTo(target, ask.pos, ask.memIndex < 0 ? -1 : ask.memIndex);
    return;
  }
  case NMTDetachObject: {
    DetachObjectMessage ask;
    if (TransferFailed(ask.TransferMsg(ctx))) return;
    if (Entity *entity = dynamic_cast<Entity *>(ClientGameLocalObject(ask.obj.GetLink()))) entity->Detach();
    return;
  }
  case NMTWaypointCreate:
  case NMTWaypointUpdate:
  case NMTWaypointDelete: {
    WaypointChangeMessage change;
    if (TransferFailed(change.TransferMsg(ctx))) return;
    if (AIGroup *group = change.GetGroup()) ApplyWaypointChange(*group, type, change.GetIndex(), change.GetWaypoint());
    return;
  }
  default: return;
  }
}

// A received change is applied here only: it is not announced again.
void NetworkClientEndpoint::ApplyWaypointChange(AIGroup &group, int32_t type, int index, const WaypointInfo &waypoint) {
  AutoArray<WaypointInfo> &waypoints = group.Waypoints();
  const int count = waypoints.Size();
  if (index < 0 || index > count) return;
  if (type == NMTWaypointDelete) {
    if (index == count) return;
    waypoints.Delete(index);
    group.OnWaypointRemoved(index);
    return;
  }
  if (type == NMTWaypointCreate) {
    if (index == count)
      waypoints.Add(waypoint);
    else
      waypoints.Insert(index, waypoint);
  } else {
    if (index == count) return;
    waypoints[index] = waypoint;
  }
  group.RestartChangedWaypoint(index, true);
}

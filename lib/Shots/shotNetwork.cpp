// The network messages of shots: the formats and data classes of the
// messages 71, 72 and 134, the message types of each shot class, the
// transfer of a shot and of a mine, the mine's errors, and the copy of a
// shot made from a peer's creation message. Every machine flies every
// shot: the one that fires sends the creation, the others fly a copy that
// is not local. What a peer sends is checked before the copy takes it.
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Shots/shotMessages.hpp"
#include "lib/World/world.hpp"

namespace {

// From this speed on a copy is followed for its supersonic crack.
constexpr float ShotNetSupersonicSpeed = 330.0f;
// How far from 1 the length of a received orientation axis may be.
constexpr float ShotNetAxisTolerance = 1e-3f;
// What a mine update adds to the error when the active flags differ.
constexpr float ShotNetActiveError = 100.0f;

// Whether each axis of the orientation is finite and of unit length.
bool ShotNetUnitAxes(const Matrix3P &orientation) {
  for (const Vector3P &axis : {orientation.DirectionAside(), orientation.DirectionUp(), orientation.Direction()})
    if (!axis.IsFinite() || !(std::fabs(axis.Size() - 1.0f) <= ShotNetAxisTolerance)) return false;
  return true;
}

// The message types every shot class shares.
int32_t ShotNetType(const Shot &shot, int32_t messageClass) {
  switch (messageClass) {
  case NMCCreate: return NMTCreateShot;
  case NMCUpdateGeneric:
  case NMCUpdatePosition:
  case NMCUpdateDamage: return -1;
  default: return shot.Entity::GetNMType(messageClass);
  }
}

} // namespace

// ---- data classes ----

void NetworkMessageCreateShot::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageNetworkObject::CreateFormat(format);
  format.Add("type", NDTString, NCTDefault, RString());
  format.Add("parent", NDTRef, NCTNone, NetworkId{});
  format.Add("timeToLive", NDTFloat, NCTNone, 10.0f);
  format.Add("createPos", NDTVector, NCTNone, VZero);
  format.Add("createSpeed", NDTVector, NCTNone, VZero);
  format.Add("createOrient", NDTMatrix, NCTMatrixOrientation, M3Identity);
}

void NetworkMessageCreateShot::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageNetworkObject::BindMembers(format);
  format.SetItemOffset("type", &NetworkMessageCreateShot::type);
  format.SetItemOffset("parent", &NetworkMessageCreateShot::parent);
  format.SetItemOffset("timeToLive", &NetworkMessageCreateShot::timeToLive);
  format.SetItemOffset("createPos", &NetworkMessageCreateShot::createPos);
  format.SetItemOffset("createSpeed", &NetworkMessageCreateShot::createSpeed);
  format.SetItemOffset("createOrient", &NetworkMessageCreateShot::createOrient);
}

void NetworkMessageUpdateMine::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageUpdateVehicle::CreateFormat(format);
  format.Add("active", NDTBool, NCTNone, true, NetworkErrorType::NotEqual, ShotNetActiveError);
}

void NetworkMessageUpdateMine::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageUpdateVehicle::BindMembers(format);
  format.SetItemOffset("active", &NetworkMessageUpdateMine::active);
}

// ---- the shot's side ----

int32_t Shot::GetNMType(int32_t messageClass) const { return ShotNetType(*this, messageClass); }

int32_t Missile::GetNMType(int32_t messageClass) const {
  return messageClass == NMCUpdatePosition ? Entity::GetNMType(messageClass) : Shot::GetNMType(messageClass);
}

int32_t Flare::GetNMType(int32_t messageClass) const {
  return messageClass == NMCUpdatePosition ? Entity::GetNMType(messageClass) : Shot::GetNMType(messageClass);
}

int32_t Mine::GetNMType(int32_t messageClass) const {
  return messageClass == NMCUpdateGeneric ? int32_t(NMTUpdateMine) : Shot::GetNMType(messageClass);
}

void Shot::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  if (messageClass != NMCCreate) {
    Entity::DefineMessageFormat(messageClass, format);
    return;
  }
  NetworkMessageCreateShot::CreateFormat(format);
  NetworkMessageCreateShot::BindMembers(format);
}

void Mine::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  if (messageClass != NMCUpdateGeneric) {
    Shot::DefineMessageFormat(messageClass, format);
    return;
  }
  NetworkMessageUpdateMine::CreateFormat(format);
  NetworkMessageUpdateMine::BindMembers(format);
}

int32_t Shot::TransferMsg(NetworkMessageContext &context) {
  if (context.GetClass() != NMCCreate) {
    const int32_t e = Entity::TransferMsg(context);
    return e == TMNotFound ? int32_t(TMOK) : e;
  }
  if (!dynamic_cast<NetworkMessageCreateShot *>(context.GetNetworkMessage())) {
    FailedAssertion(ShotMessageSource::File, ShotMessageSource::CreateLine, ShotMessageSource::CreateExpression);
    return TMBadMessage;
  }
  Vector3P position = Position();
  Matrix3P orientation = Orientation();
  Vector3P speed = GetSpeed();
  float timeToLive = _timeToLive;
  if (context.IsSending()) {
    if (const int32_t e = NetworkObject::TransferMsg(context); TransferFailed(e)) return e;
    const Entity *parent = _parent.GetLink();
    NetworkId parentId = parent ? parent->GetNetworkId() : NetworkId{};
    const AmmoType *type = GetAmmoType();
    RString typeName = type ? type->GetName() : RString();
    if (const TMError e = context.Transfer("parent", parentId); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("type", typeName); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("createPos", position); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("createOrient", orientation); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("createSpeed", speed); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("timeToLive", timeToLive); TransferFailed(e)) return e;
    return TMOK;
  }
  if (const TMError e = context.Transfer("createPos", position); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("createOrient", orientation); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("createSpeed", speed); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("timeToLive", timeToLive); TransferFailed(e)) return e;
  // Everything is checked before anything changes: a peer's figure that
  // is not a number, or an orientation that is not one, would spread
  // through the flight, and a time to live that is not finite would keep
  // the copy for ever.
  if (!position.IsFinite() || !ShotNetUnitAxes(orientation) || !speed.IsFinite() || !std::isfinite(timeToLive))
    return TMBadValue;
  SetPosition(position);
  SetOrientation(orientation);
  SetSpeed(speed);
  _timeToLive = timeToLive;
  return TMOK;
}

// ---- the mine's side ----

int32_t Mine::TransferMsg(NetworkMessageContext &context) {
  if (context.GetClass() != NMCUpdateGeneric) return Shot::TransferMsg(context);
  if (!dynamic_cast<NetworkMessageUpdateMine *>(context.GetNetworkMessage())) {
    FailedAssertion(ShotMessageSource::File, ShotMessageSource::MineUpdateLine,
                    ShotMessageSource::MineUpdateExpression);
    return TMBadMessage;
  }
  if (const int32_t e = Shot::TransferMsg(context); e != TMOK) return e;
  if (const TMError e = context.Transfer("active", _active); TransferFailed(e)) return e;
  return TMOK;
}

float Mine::CalculateError(NetworkMessageContext &context) {
  float error = Shot::CalculateError(context);
  if (context.GetClass() != NMCUpdateGeneric) return error;
  const auto *message = dynamic_cast<const NetworkMessageUpdateMine *>(context.GetNetworkMessage());
  if (!message) {
    FailedAssertion(ShotMessageSource::File, ShotMessageSource::MineUpdateLine,
                    ShotMessageSource::MineUpdateExpression);
    return error;
  }
  if (message->active != _active) error += ShotNetActiveError;
  return error;
}

// ---- copies from a peer ----

Ref<Shot> ShotCreateFromMessage(NetworkMessageContext &context) {
  if (!dynamic_cast<NetworkMessageCreateShot *>(context.GetNetworkMessage())) {
    FailedAssertion(ShotMessageSource::File, ShotMessageSource::CreateLine, ShotMessageSource::CreateExpression);
    return nullptr;
  }
  // The creation's items must all be there: one that is missing is a read
  // that failed.
  NetworkId parentId;
  if (context.Read("parent", parentId) != TMOK) return nullptr;
  Entity *parent = AsEntity(parentId == NetworkId{} ? nullptr : NetworkManager::GetInstance().GetObject(parentId));

  // "type" only ever names a type of the bank; anything but ammunition
  // makes no shot.
  RString typeName;
  if (context.Read("type", typeName) != TMOK || typeName.IsEmpty()) return nullptr;
  Ref<EntityType> type = VehicleTypes().New(typeName.Data());
  auto *ammo = dynamic_cast<AmmoType *>(type.GetRef());
  if (!ammo) return nullptr;

  Ref<Shot> shot = NewShot(parent, ammo, nullptr, true, false);
  if (!shot || shot->TransferMsg(context) != TMOK) return nullptr;

  NetworkId id;
  if (context.Read("objectCreator", id.creator) != TMOK || context.Read("objectId", id.id) != TMOK) return nullptr;
  shot->SetNetworkId(id);
  shot->SetLocal(false);
  if (World *world = GWorld) {
    world->FastVehicles().Add(shot);
    if (shot->GetSpeed().Size() >= ShotNetSupersonicSpeed) world->AddSupersonicObject(shot);
    world->AddPassingShot(shot);
  }
  return shot;
}

// The network messages of plain objects: their types, formats, transfers,
// errors and the creation hook of message 63.
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectMessages.hpp"

// ---- data classes ----

void NetworkMessageUpdateObject::CreateFormat(NetworkMessageFormat &format) {
  // The object part goes first, so the items added here follow its items.
  NetworkMessageNetworkObject::CreateFormat(format);
  format.Add("canSmoke", NDTBool, NCTNone, true);
  // The destruction phase travels as a fraction of 255: phase 51 is sent as 0.2.
  format.Add("destroyed", NDTFloat, NCTFloat0To1, 0.0f);
}

void NetworkMessageUpdateObject::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageNetworkObject::BindMembers(format);
  // The names must match those given to CreateFormat, since they tie each item to its member.
  format.SetItemOffset("canSmoke", &NetworkMessageUpdateObject::canSmoke);
  format.SetItemOffset("destroyed", &NetworkMessageUpdateObject::destroyed);
}

void NetworkMessageUpdateDamageObject::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageNetworkObject::CreateFormat(format);
  // A differing flag is weighted far above a differing damage value; CalculateError adds the same
  // 10000 for it.
  format.Add("isDestroyed", NDTBool, NCTNone, false, NetworkErrorType::NotEqual, 10000.0f);
  format.Add("dammage", NDTFloat, NCTFloatMostly0To1, 0.0f, NetworkErrorType::AbsDif, 100.0f);
}

void NetworkMessageUpdateDamageObject::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageNetworkObject::BindMembers(format);
  format.SetItemOffset("isDestroyed", &NetworkMessageUpdateDamageObject::isDestroyed);
  format.SetItemOffset("dammage", &NetworkMessageUpdateDamageObject::dammage);
}

// ---- the object's side ----

int32_t Object::GetNMType(int32_t messageClass) const {
  // The classes named here are the ones this type has its own message for; the others are left to
  // the base class.
  switch (messageClass) {
  case NMCCreate: return NMTCreateObject;
  case NMCUpdateGeneric: return NMTUpdateObject;
  case NMCUpdateDamage: return NMTUpdateDamageObject;
  default: return NetworkObject::GetNMType(messageClass);
  }
}

void Object::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  switch (messageClass) {
  case NMCUpdateGeneric:
    // The items are created before they are bound, because binding looks them up by name.
    NetworkMessageUpdateObject::CreateFormat(format);
    NetworkMessageUpdateObject::BindMembers(format);
    break;
  case NMCUpdateDamage:
    NetworkMessageUpdateDamageObject::CreateFormat(format);
    NetworkMessageUpdateDamageObject::BindMembers(format);
    break;
  // Creation lands here too: its message adds no items to the network object part.
  default:
    NetworkMessageNetworkObject::CreateFormat(format);
    NetworkMessageNetworkObject::BindMembers(format);
    break;
  }
}

// One routine serves both directions. The base part is transferred first, then the part of the
// message's class. A failure is returned at once, so the setters of a class run only after all its
// items have arrived.
int32_t Object::TransferMsg(NetworkMessageContext &context) {
  if (!dynamic_cast<NetworkMessageNetworkObject *>(context.GetNetworkMessage())) {
    FailedAssertion(ObjectMessageSource::File, ObjectMessageSource::CreateLine,
                    ObjectMessageSource::CreateExpression);
    return TMBadMessage;
  }
  if (const int32_t e = NetworkObject::TransferMsg(context); TransferFailed(e)) return e;
  switch (context.GetClass()) {
  case NMCUpdateGeneric: {
    // The class number alone does not prove the type of the data, so the cast is checked before
    // items of that type are transferred.
    if (!dynamic_cast<NetworkMessageUpdateObject *>(context.GetNetworkMessage())) {
      FailedAssertion(ObjectMessageSource::File, ObjectMessageSource::UpdateLine,
                      ObjectMessageSource::UpdateExpression);
      return TMBadMessage;
    }
    // The locals start with the object's current state: sending writes them out, receiving
    // replaces them.
    bool canSmoke = GetCanSmoke();
    float destroyed = float(_destroyPhase) / 255.0f;
    if (const TMError e = context.Transfer("canSmoke", canSmoke); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("destroyed", destroyed); TransferFailed(e)) return e;
    // A sender stops here, so that sending leaves the object's state alone.
    if (context.IsSending()) return TMOK;
    SetCanSmoke(canSmoke);
    // A fraction that is not finite leaves the phase as it is.
    SetDestroyed(destroyed);
    return TMOK;
  }
  case NMCUpdateDamage: {
    if (!dynamic_cast<NetworkMessageUpdateDamageObject *>(context.GetNetworkMessage())) {
      FailedAssertion(ObjectMessageSource::File, ObjectMessageSource::DamageLine,
                      ObjectMessageSource::DamageExpression);
      return TMBadMessage;
    }
    bool isDestroyed = GetIsDestroyed();
    float damage = GetTotalDamage();
    if (const TMError e = context.Transfer("isDestroyed", isDestroyed); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("dammage", damage); TransferFailed(e)) return e;
    // The finite check below concerns received values only, so a sender leaves before it.
    if (context.IsSending()) return TMOK;
    // A peer's damage that is not finite would free the damage record.
    if (!std::isfinite(damage)) return TMBadValue;
    SetIsDestroyed(isDestroyed);
    SetDamageValue(damage);
    return TMOK;
  }
  // Other classes, creation among them, carry nothing beyond the part already transferred.
  default: return TMOK;
  }
}

// Measures how far the state in the message is from the object's present state, on top of the base
// class's error. With equal flags, damage 0.2 in the message against 0.5 here adds 10 x 0.3 = 3;
// with differing flags it adds 10003.
float Object::CalculateError(NetworkMessageContext &context) {
  float error = NetworkObject::CalculateError(context);
  // Only damage updates add to the error here; a generic update keeps the base figure, whatever
  // its smoke flag and phase.
  if (context.GetClass() != NMCUpdateDamage) return error;
  const auto *message = dynamic_cast<const NetworkMessageUpdateDamageObject *>(context.GetNetworkMessage());
  if (!message) return error;
  if (message->isDestroyed != GetIsDestroyed()) error += 10000.0f;
  error += 10.0f * std::fabs(message->dammage - GetTotalDamage());
  return error;
}

// Constructs no object: the id in the message is turned into a link to an object of the map.
SoftLink<Object> Object::CreateObjectFromMessage(NetworkMessageContext &context) {
  const auto *message = dynamic_cast<const NetworkMessageNetworkObject *>(context.GetNetworkMessage());
  if (!message) {
    FailedAssertion(ObjectMessageSource::File, ObjectMessageSource::CreateLine,
                    ObjectMessageSource::CreateExpression);
    return SoftLink<Object>();
  }
  // Only static objects of the landscape are answered; the landscape
  // checks the squares the id names.
  const ObjectId id(message->objectId);
  // Null (0) and vehicle ids (positive) end here with an empty link.
  if (!id.IsObject()) return SoftLink<Object>();
  return SoftLink<Object>(id);
}

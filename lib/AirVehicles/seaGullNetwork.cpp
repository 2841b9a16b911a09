// The bird on the network: the data classes and factory rows of its
// creation (169), update (118) and position update (119), their formats,
// the transfers between the bird and the messages, the errors that decide
// when to send, and the creation of a remote bird. What a receiver takes
// comes from a peer: a message of another class is refused after its check
// line, and a steering state outside the table or a value that is not
// finite leaves its member as it was.
#include "lib/AirVehicles/seaGullNetwork.hpp"

#include <cmath>
#include <iterator>
#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "lib/AirVehicles/seaGullAuto.hpp"

namespace {

// Error weights of the update and position items.
constexpr float SeaGullNetSpeedError = 1.0f;
constexpr float SeaGullNetPilotError = 10.0f;
constexpr float SeaGullNetStateError = 100.0f;
constexpr float SeaGullNetWishError = 10.0f;

template <class Message>
std::unique_ptr<NetworkMessage> SeaGullNetNew() {
  return std::make_unique<Message>();
}

[[maybe_unused]] const bool SeaGullNetRegistered = [] {
  RegisterNetworkMessageType(NMTCreateSeagull, NMCCreate, SeaGullNetNew<NetworkMessageCreateSeagull>,
                             SeaGullAuto::DefineMessageFormat);
  RegisterNetworkMessageType(NMTUpdateSeagull, NMCUpdateGeneric, SeaGullNetNew<NetworkMessageUpdateSeagull>,
                             SeaGullAuto::DefineMessageFormat);
  RegisterNetworkMessageType(NMTUpdatePositionSeagull, NMCUpdatePosition,
                             SeaGullNetNew<NetworkMessageUpdatePositionSeagull>, SeaGullAuto::DefineMessageFormat);
  return true;
}();

void SeaGullNetAssert(int line, const char *expression) {
  FailedAssertion(SeaGullNetworkSource::File, line, expression);
}

// The six wanted values of the position update, in the order of the
// format, with their compressions.
struct SeaGullNetWish {
  const char *name;
  NetworkCompressionType compression;
  float NetworkMessageUpdatePositionSeagull::*item;
  float SeaGull::*member;
};
const SeaGullNetWish SeaGullNetWishes[] = {
    {"rpmWanted", NCTFloat0To2, &NetworkMessageUpdatePositionSeagull::rpmWanted, &SeaGull::_rpmWanted},
    {"mainRotorWanted", NCTNone, &NetworkMessageUpdatePositionSeagull::mainRotorWanted, &SeaGull::_mainRotorWanted},
    {"cyclicForwardWanted", NCTFloatM1ToP1, &NetworkMessageUpdatePositionSeagull::cyclicForwardWanted,
     &SeaGull::_cyclicForwardWanted},
    {"cyclicAsideWanted", NCTFloatM1ToP1, &NetworkMessageUpdatePositionSeagull::cyclicAsideWanted,
     &SeaGull::_cyclicAsideWanted},
    {"wingDiveWanted", NCTFloatM1ToP1, &NetworkMessageUpdatePositionSeagull::wingDiveWanted,
     &SeaGull::_wingDiveWanted},
    {"thrustWanted", NCTFloatM1ToP1, &NetworkMessageUpdatePositionSeagull::thrustWanted, &SeaGull::_thrustWanted},
};

// The update's own part of the error between two sets of values.
float SeaGullNetUpdateError(const Vector3P &speedA, float headingA, float heightA, int32_t stateA,
                            const Vector3P &speedB, float headingB, float heightB, int32_t stateB) {
  float error = SeaGullNetSpeedError * (speedA - speedB).Size();
  error += SeaGullNetPilotError * std::fabs(headingA - headingB);
  error += SeaGullNetPilotError * std::fabs(heightA - heightB);
  if (stateA != stateB) error += SeaGullNetStateError;
  return error;
}

} // namespace

// ---- the messages ----

// ---- formats ----

void SeaGullAuto::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  using namespace NetworkErrorType;
  Entity::DefineMessageFormat(messageClass, format);
  switch (messageClass) {
  case NMCCreate:
    format.Add("player", NDTInteger, NCTNone, int32_t(0), None, 0.0f);
    NetworkMessageCreateVehicle::BindMembers(format);
    format.SetItemOffset("player", &NetworkMessageCreateSeagull::player);
    break;
  case NMCUpdateGeneric: {
    using M = NetworkMessageUpdateSeagull;
    format.Add("pilotSpeed", NDTVector, NCTNone, VZero, AbsDif, SeaGullNetSpeedError);
    format.Add("pilotHeading", NDTFloat, NCTNone, 0.0f, AbsDif, SeaGullNetPilotError);
    format.Add("pilotHeight", NDTFloat, NCTNone, 0.0f, AbsDif, SeaGullNetPilotError);
    format.Add("state", NDTInteger, NCTSmallUnsigned, int32_t(0), NotEqual, SeaGullNetStateError);
    NetworkMessageUpdateVehicle::BindMembers(format);
    format.SetItemOffset("pilotSpeed", &M::pilotSpeed);
    format.SetItemOffset("pilotHeading", &M::pilotHeading);
    format.SetItemOffset("pilotHeight", &M::pilotHeight);
    format.SetItemOffset("state", &M::state);
    break;
  }
  case NMCUpdatePosition:
    for (const SeaGullNetWish &wish : SeaGullNetWishes)
      format.Add(wish.name, NDTFloat, wish.compression, 0.0f, AbsDif, SeaGullNetWishError);
    NetworkMessageUpdatePositionVehicle::BindMembers(format);
    for (const SeaGullNetWish &wish : SeaGullNetWishes) format.SetItemOffset(wish.name, wish.item);
    break;
  default: break;
  }
}

// ---- transfer ----

int32_t SeaGullAuto::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCCreate: return NMTCreateSeagull;
  case NMCUpdateGeneric: return NMTUpdateSeagull;
  case NMCUpdatePosition: return NMTUpdatePositionSeagull;
  default: return SeaGull::GetNMType(messageClass);
  }
}

int32_t SeaGullAuto::TransferMsg(NetworkMessageContext &context) {
  using namespace SeaGullNetworkSource;
  NetworkMessage *message = context.GetNetworkMessage();
  const bool sending = context.IsSending();
  switch (context.GetClass()) {
  case NMCCreate: {
    const bool own = dynamic_cast<NetworkMessageCreateSeagull *>(message) != nullptr;
    if (!own) SeaGullNetAssert(CreateLine, CreateExpression);
    // A receiver's creation has read the entity part already.
    if (sending)
      if (const int32_t e = SeaGull::TransferMsg(context); TransferFailed(e)) return e;
    if (!own) return TMBadMessage;
    if (const TMError e = context.Transfer("player", _player); TransferFailed(e)) return e;
    return TMOK;
  }
  case NMCUpdateGeneric: {
    const bool own = dynamic_cast<NetworkMessageUpdateSeagull *>(message) != nullptr;
    if (!own) SeaGullNetAssert(UpdateLine, UpdateExpression);
    if (const int32_t e = SeaGull::TransferMsg(context); TransferFailed(e)) return e;
    // A message of another class keeps what the entity part moved; none
    // of the bird's items is read from it.
    if (!own) return TMBadMessage;
    Vector3P pilotSpeed = _pilotSpeed;
    float pilotHeading = _pilotHeading, pilotHeight = _pilotHeight;
    int32_t state = _state;
    if (const TMError e = context.Transfer("pilotSpeed", pilotSpeed); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("pilotHeading", pilotHeading); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("pilotHeight", pilotHeight); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("state", state); TransferFailed(e)) return e;
    if (sending) return TMOK;
    int32_t result = TMOK;
    TakeReceivedFinite(_pilotSpeed, pilotSpeed, result);
    TakeReceivedFinite(_pilotHeading, pilotHeading, result);
    TakeReceivedFinite(_pilotHeight, pilotHeight, result);
    TakeReceivedInRange(_state, state, StateLanded, result);
    return result;
  }
  case NMCUpdatePosition: {
    const bool own = dynamic_cast<NetworkMessageUpdatePositionSeagull *>(message) != nullptr;
    if (!own) SeaGullNetAssert(PositionLine, PositionExpression);
    if (const int32_t e = SeaGull::TransferMsg(context); TransferFailed(e)) return e;
    if (!own) return TMBadMessage;
    constexpr int count = int(std::size(SeaGullNetWishes));
    float values[count];
    for (int i = 0; i < count; ++i) values[i] = this->*SeaGullNetWishes[i].member;
    for (int i = 0; i < count; ++i)
      if (const TMError e = context.Transfer(SeaGullNetWishes[i].name, values[i]); TransferFailed(e)) return e;
    if (sending) return TMOK;
    int32_t result = TMOK;
    for (int i = 0; i < count; ++i) TakeReceivedFinite(this->*SeaGullNetWishes[i].member, values[i], result);
    return result;
  }
  default: return SeaGull::TransferMsg(context);
  }
}

float SeaGullAuto::CalculateError(NetworkMessageContext &context) {
  using namespace SeaGullNetworkSource;
  float error = SeaGull::CalculateError(context);
  const NetworkMessage *message = context.GetNetworkMessage();
  switch (context.GetClass()) {
  case NMCUpdateGeneric: {
    const auto *m = dynamic_cast<const NetworkMessageUpdateSeagull *>(message);
    if (!m) {
      SeaGullNetAssert(UpdateErrorLine, UpdateExpression);
      return error;
    }
    return error + SeaGullNetUpdateError(m->pilotSpeed, m->pilotHeading, m->pilotHeight, m->state, _pilotSpeed,
                                         _pilotHeading, _pilotHeight, _state);
  }
  case NMCUpdatePosition: {
    const auto *m = dynamic_cast<const NetworkMessageUpdatePositionSeagull *>(message);
    if (!m) {
      SeaGullNetAssert(PositionErrorLine, PositionExpression);
      return error;
    }
    float sum = 0.0f;
    for (const SeaGullNetWish &wish : SeaGullNetWishes) sum += std::fabs(m->*wish.item - this->*wish.member);
    return error + SeaGullNetWishError * sum;
  }
  default: return error;
  }
}

Ref<Entity> SeaGullAuto::CreateFromMessage(NetworkMessageContext &context) {
  Ref<Entity> entity = Entity::CreateFromMessage(context);
  if (!entity) return nullptr;
  auto *bird = dynamic_cast<SeaGullAuto *>(entity.GetRef());
  if (!bird) {
    // A bird's creation naming another kind of entity makes nothing: the
    // entity already listed leaves the world again.
    entity->SetDelete();
    return nullptr;
  }
  (void)bird->TransferMsg(context);
  return entity;
}

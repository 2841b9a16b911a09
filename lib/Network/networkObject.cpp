/*
 * Gives network objects their shared part of a message: sending writes identity and position,
 * while receiving takes nothing from the message and only moves the update times. A position
 * update received by TransferMsg sets the next due time, which IsStandingStill later compares for
 * remote objects; IsFrozen compares the prediction time with the server clock. Local objects take
 * other routes, through the network manager or the frozen flag.
 */
#include "lib/Network/networkObject.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkMessageArchive.hpp"

const ObjectClassToken NetworkObject::Token{"NetworkObject"};

void NetworkObject::CheckLinks() const {
  auto *tracker = GetTracker();
  if (tracker && tracker->GetObject() != this) LogReportLine("Bad link tracker for %s", GetDebugName().Data());
}

namespace {

// The source position of the check that the object part is given its own
// data class.
constexpr const char *NetworkObjectPartCheckFile = "lib/network/network";
constexpr int NetworkObjectPartCheckLine = 569;

// Milliseconds after now, the interval in seconds held to the 32-bit range
// (an interval that is not finite counts as the longest).
uint32_t NetworkObjectTimeAfter(int32_t now, float seconds) {
  // Clamping before the integer casts keeps huge intervals defined, and the 64-bit sum then wraps
  // into uint32_t. With now 1000 and 10.0 seconds the result is 11000.
  double ms = std::isfinite(seconds) ? std::round(double(seconds) * 1000.0) : double(INT32_MAX);
  ms = std::clamp(ms, double(INT32_MIN), double(INT32_MAX));
  return uint32_t(int64_t(now) + int64_t(ms));
}

} // namespace

int32_t NetworkObject::TransferMsg(NetworkMessageContext &context) {
  // Tested before the direction, so a wrong data class fails for sending and receiving alike and
  // leaves the update times as they were.
  if (!dynamic_cast<NetworkMessageNetworkObject *>(context.GetNetworkMessage())) {
    FailedCheck(NetworkObjectPartCheckFile, NetworkObjectPartCheckLine,
                "dynamic_cast<NetworkMessageNetworkObject *>(ctx.GetNetworkMessage())");
    return TMBadMessage;
  }
  if (!context.IsSending()) {
    if (context.GetClass() == NMCUpdatePosition) {
      const int32_t now = context.CurrentTimeMs();
      _lastUpdateTime = uint32_t(now);
      _nextUpdateTime = NetworkObjectTimeAfter(now, GetUpdateInterval());
    }
    return TMOK;
  }
  NetworkId id = GetNetworkId();
  Vector3P position = GetPosition();
  if (const TMError e = context.Transfer("objectCreator", id.creator); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("objectId", id.id); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("objectPosition", position); TransferFailed(e)) return e;
  return TMOK;
}

float NetworkObject::CalculateError(NetworkMessageContext &context) {
  const NetworkMessage *message = context.GetNetworkMessage();
  if (!message) return 0.0f;
  // Subtracted in 64 bits so that distant times cannot overflow. A position message 2000 ms old
  // gives 2.0 * 0.005 = 0.01.
  const float age = float(int64_t(context.CurrentTimeMs()) - int64_t(message->time)) * 0.001f;
  return age * (context.GetClass() == NMCUpdatePosition ? 0.005f : 0.002f);
}

LSError NetworkObject::SerializeNetworkId(ParamArchive &ar) {
  if (ar.IsSaving()) {
    NetworkId id = GetNetworkId();
    return SerializeNetworkIdRef(ar, "NetworkId", id, 1);
  }
  NetworkId id;
  PAR_CHECK(SerializeNetworkIdRef(ar, "NetworkId", id, 1));
  if (id.creator != 0) SetNetworkId(id);
  return LSOK;
}

bool NetworkObject::IsStandingStill(uint32_t now) const {
  if (IsLocal()) return NetworkManager::GetInstance().IsStandingStill(*this);
  return int32_t(_nextUpdateTime) < int32_t(now);
}

bool NetworkObject::IsFrozen() const {
  if (IsLocal()) return _networkFrozen;
  const uint32_t now = uint32_t(NetworkManager::GetInstance().GetServerTime());
  // The signed difference stays right across a wrap of the clock. NeverUpdated is excluded first,
  // since a time that was not set is no deadline.
  return _predictionTime != NeverUpdated && int32_t(now - _predictionTime) >= 0;
}

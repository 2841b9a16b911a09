#include "lib/Network/networkObject.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Network/networkMessage.hpp"

const ObjectClassToken NetworkObject::Token{"NetworkObject"};

void NetworkObject::CheckLinks() const {
  auto *tracker = GetTracker();
  if (tracker && tracker->GetObject() != this) LogReportLine("Bad link tracker for %s", GetDebugName().Data());
}

int32_t NetworkObject::TransferMsg(NetworkMessageContext &context) {
  NetworkId id = GetNetworkId();
  Vector3P position = GetPosition();
  if (const TMError e = context.Transfer("objectCreator", id.creator); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("objectId", id.id); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("objectPosition", position); TransferFailed(e)) return e;
  return TMOK;
}

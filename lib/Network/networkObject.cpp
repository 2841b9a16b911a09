#include "lib/Network/networkObject.hpp"

#include "Es/Framework/appFrame.hpp"

const ObjectClassToken NetworkObject::Token{"NetworkObject"};

void NetworkObject::CheckLinks() const {
  auto *tracker = GetTracker();
  if (tracker && tracker->GetObject() != this) LogReportLine("Bad link tracker for %s", GetDebugName().Data());
}

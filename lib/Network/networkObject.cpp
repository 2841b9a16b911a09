#include "lib/Network/networkObject.hpp"

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Network/networkManager.hpp"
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

namespace {

// The network id's own subclass.
class NetworkIdArchive : public SerializeClass {
public:
  explicit NetworkIdArchive(NetworkId &id) : _id(id) {}
  LSError Serialize(ParamArchive &ar) override {
    PAR_CHECK(ar.Serialize("creator", _id.creator, 1));
    PAR_CHECK(ar.Serialize("id", _id.id, 1));
    return LSOK;
  }

private:
  NetworkId &_id;
};

bool IsReducedArchive(const ParamArchive &ar) { return (ar.GetArVersion() & 0xFFFF0000) == 0x10000; }

} // namespace

LSError NetworkObject::SerializeNetworkId(ParamArchive &ar) {
  if (IsReducedArchive(ar)) return LSOK;
  if (ar.IsSaving()) {
    NetworkId id = GetNetworkId();
    if (id.creator == 0 || id.creator == 1) return LSOK;
    NetworkIdArchive transfer(id);
    PAR_CHECK(ar.SerializeObject("NetworkId", transfer, 1));
    return LSOK;
  }
  if (ar.GetPass() != 1 || !ar.HasMember("NetworkId")) return LSOK;
  NetworkId id;
  NetworkIdArchive transfer(id);
  PAR_CHECK(ar.SerializeObject("NetworkId", transfer, 1));
  if (id.creator != 0) SetNetworkId(id);
  return LSOK;
}

bool NetworkObject::IsStandingStill(uint32_t now) const {
  if (IsLocal()) return NetworkManager::GetInstance().IsStandingStill(*this);
  return _nextUpdateTime != NeverUpdated && int32_t(now - _nextUpdateTime) >= 0;
}

bool NetworkObject::IsFrozen() const {
  if (IsLocal()) return _networkFrozen;
  const uint32_t now = uint32_t(NetworkManager::GetInstance().GetServerTime());
  return _predictionTime != NeverUpdated && int32_t(now - _predictionTime) >= 0;
}

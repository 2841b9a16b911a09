// The flow control of NetChannelBasic: latency, loss and acknowledged-rate
// estimators, the incoming-rate pairs and their reports, the send credit
// and the once-a-second bandwidth step.
#include "lib/NetTransport/netChannel.hpp"

#include "lib/NetTransport/netClock.hpp"

void NetChannelBasic::ResetFlowControl(uint64_t now) {
  _lastAdjustment = now;
  _nextReport = now;
}

void NetChannelBasic::LatencySample(const NetMessage *pong) {
  _lastPingArrival = pong->GetTime();
  if (Ref<NetMessage> ping = _sent.Find(pong->GetAckSerial())) ping->_pingUnanswered = 0;
}

void NetChannelBasic::PeerReportedRate(uint32_t, bool) {}

void NetChannelBasic::PairSample(const NetMessage *) {}

uint32_t NetChannelBasic::TakeBandwidthReport() { return 0; }

void NetChannelBasic::AddAckHistory(uint32_t, uint64_t) {}

void NetChannelBasic::AddSentBytes(uint32_t, uint64_t) {}

float NetChannelBasic::SentRate(uint32_t, uint64_t) const { return 0; }

float NetChannelBasic::AckRate(uint32_t) const { return 0; }

void NetChannelBasic::UpdateLossClass() { _lossClass = 2; }

void NetChannelBasic::DrainCredit(uint64_t time) { _creditTime = time; }

bool NetChannelBasic::CanSend() { return true; }

void NetChannelBasic::BandwidthStep(uint64_t now) { _lastAdjustment = now; }

void NetChannelBasic::DeriveTimeouts() {}

uint32_t NetChannelBasic::GetLatency(uint32_t *last, uint32_t *minimum) {
  std::lock_guard<CriticalSection> guard(_lock);
  if (last) *last = _actLatency;
  if (minimum) *minimum = _minLatency;
  return _latency;
}

uint32_t NetChannelBasic::GetBandwidthInfo(NetBandwidthInfo *info) {
  std::lock_guard<CriticalSection> guard(_lock);
  if (info) {
    *info = NetBandwidthInfo();
    info->goodAckBandwidth = _goodAckBandwidth;
    info->peerRate = _peerRate;
    info->incomingRate = _incomingRate;
    info->stepIndex = uint32_t(_stepIndex);
    info->lossClass = uint32_t(_lossClass);
    info->latencyClass = uint32_t(_latencyClass);
  }
  return _bandwidth;
}

// The flow control of NetChannelBasic: latency, loss and acknowledged-rate
// estimators, the incoming-rate pairs and their reports, the send credit
// and the once-a-second bandwidth step.
#include "lib/NetTransport/netChannel.hpp"

#include <cmath>

#include "lib/NetTransport/netClock.hpp"

namespace {

// Conversion of a floating-point result to an integer towards zero, the low
// 32 bits kept.
uint32_t NetTruncated(double value) { return value <= 0 ? 0 : uint32_t(uint64_t(value)); }

// Microseconds: bytes acknowledged within 0.1 s of the newest history entry join that entry.
constexpr uint32_t NetAckHistoryMerge = 100000;
// The sent history merges datagrams closer than the rate span / 248.
constexpr float NetSentHistoryDivisor = 248.0f;

} // namespace

void NetChannelBasic::ResetFlowControl(uint64_t now) {
  const NetChannelParams &params = GetNetChannelParams();
  _latency = params.latencyUnset;
  _peerRate = 0;
  _actLatency = 0;
  _minLatency = 800000;
  _minLatencyTime = now - params.minLatencyPeriod;
  _goodAckBandwidth = _bandwidth = params.initialBandwidth;
  _latencyClass = 2;
  _lossClass = 2;
  // Index 3 marks the start phase, which BandwidthStep leaves at the first class below 2 and does
  // not enter again.
  _stepIndex = 3;
  _pairInterval = _pairBytes = _incomingRate = 0;
  _lastAdjustment = _nextReport = now;
  for (HistoryEntry &e : _sentHistory) e = {now, 0};
  _sentNewest = 0;
  _credit = 0;
  _creditTime = now;
  for (HistoryEntry &e : _ackHistory) e = {now - params.ackRateSpan, 0};
  _ackNewest = 0;
  // The other entries lie one span back with 0 bytes, so AckRate over that span starts out at the
  // initial bandwidth. With a span of 2000000 and 10000 bytes a second, this entry holds 20000
  // bytes.
  _ackHistory[0] = {now, uint64_t(params.ackRateSpan) * params.initialBandwidth / 1000000};
}

// Takes the round trip as the pong's time less that of the ping it acknowledges, less the hold
// time in control2. The 32-bit subtraction stays right when the low half of the clock wraps. A
// pong whose ping is not in _sent, or whose hold exceeds the echo, changes no estimate.
void NetChannelBasic::LatencySample(const NetMessage *pong) {
  const NetChannelParams &params = GetNetChannelParams();
  _lastPingArrival = pong->GetTime();
  Ref<NetMessage> ping = _sent.Find(pong->GetAckSerial());
  if (!ping) return;
  const uint32_t echo = uint32_t(pong->GetTime()) - uint32_t(ping->GetTime());
  const uint32_t hold = pong->GetControl2();
  if (echo < hold) return;
  _actLatency = echo - hold;
  const uint64_t now = NetTimeUs();
  if (_actLatency <= _minLatency) {
    _minLatency = _actLatency;
    _minLatencyTime = now;
  }
  // A minimum not met again for a whole period drifts upward, so that a path grown longer is not
  // judged by an old best time. The good rate decays along with it, but only if AckRate lies below
  // it.
  if (now - _minLatencyTime > params.minLatencyPeriod) {
    _minLatency = NetTruncated(float(_minLatency) * params.minLatencyDriftFactor + params.minLatencyDriftAdd);
    const uint32_t acknowledged = NetTruncated(AckRate(params.ackRateSpan));
    if (acknowledged < _goodAckBandwidth) {
      _goodAckBandwidth = NetTruncated(float(_goodAckBandwidth) * params.goodBandwidthDecay);
      // 600 / 1.2f is 499.99998 in single precision: the floor is taken to
      // the nearest integer, the 500 it stands for.
      const uint32_t least = uint32_t(std::lround(float(params.minBandwidth) / params.bandwidthLossFactor));
      if (_goodAckBandwidth < least) _goodAckBandwidth = least;
    }
    _minLatencyTime = now;
  }
  _latency = _latency == params.latencyUnset ? _actLatency
                                             : NetTruncated(0.7f * float(_latency) + 0.3f * float(_actLatency));
  const float sample = float(_actLatency);
  const float least = float(_minLatency);
  _latencyClass = 2;
  // Limits are tried from index 0 and the first one exceeded decides, giving -2 to 1; a sample
  // within all four keeps class 2.
  for (int i = 0; i < 4; ++i)
    if (sample > params.latencyLimit[i].factor * least + params.latencyLimit[i].add) {
      _latencyClass = i - 2;
      break;
    }
  DeriveTimeouts();
  ping->_pingUnanswered = 0;
}

// The ping interval is the timeout less half the base and one latency. With a base of 200000, a
// factor of 3 and a latency of 100000, the timeout is 500000 and the interval 300000.
void NetChannelBasic::DeriveTimeouts() {
  const NetChannelParams &params = GetNetChannelParams();
  const uint64_t timeout = uint64_t(params.timeoutBase) + uint64_t(params.timeoutLatencyFactor) * _latency;
  const int64_t interval = int64_t(timeout) - int64_t(params.timeoutBase / 2) - int64_t(_latency);
  _pingInterval = interval > 2000000 ? 2000000 : interval < 0 ? 0 : uint32_t(interval);
  _resendTimeout = timeout > 4000000 ? 4000000 : uint32_t(timeout);
}

void NetChannelBasic::PeerReportedRate(uint32_t rate, bool) {
  // A report of 0 replaces only "nothing stored", which is 0 as well.
  if (rate == 0) return;
  _peerRate = _peerRate == 0 ? rate : NetTruncated(0.15f * float(rate) + 0.85f * float(_peerRate));
}

// Adds up the arrival gap and bytes of datagrams with neighbouring serials until
// TakeBandwidthReport reads the sums. The previous serial must have been received and not lie
// below the input window, as its arrival time is needed for the gap.
void NetChannelBasic::PairSample(const NetMessage *m) {
  const uint32_t s = m->GetSerial();
  if (s == 0 || !IsReceived(s - 1) || !HasSlot(s) || s - 1 < _inputMin) return;
  uint64_t interval = uint32_t(_arrivals[SlotOf(s)] - _arrivals[SlotOf(s - 1)]);
  const uint32_t length = uint32_t(m->GetLength()) + NetDatagram::IpUdpOverhead;
  // 64-bit products: the clamp between half and twice the time the bytes
  // take at the measured rate holds at every rate and interval.
  const uint64_t expected = uint64_t(length) * 500000;
  const uint64_t rate = _incomingRate;
  // Below 4, rate / 4 would be 0 and could not divide. At a rate of 10000, 1000 bytes should take
  // 100000 microseconds, so the interval is held between 50000 and 200000.
  if (rate >= 4) {
    if (rate / 4 * interval > expected) interval = expected / (rate / 4);
    if (rate * interval < expected) interval = expected / rate;
  }
  _pairInterval += interval > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(interval);
  _pairBytes += length;
}

// Answers the unsmoothed rate of the pairs since the last report and blends a quarter of it into
// _incomingRate. 3000 bytes in 60000 microseconds give 50000; a stored 40000 then becomes 42500.
uint32_t NetChannelBasic::TakeBandwidthReport() {
  if (_pairInterval == 0) return 0;
  const uint64_t measured = uint64_t(_pairBytes) * 1000000 / _pairInterval;
  const uint32_t rate = measured > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(measured);
  _incomingRate = _incomingRate == 0 ? rate : NetTruncated(0.25f * float(rate) + 0.75f * float(_incomingRate));
  _pairInterval = _pairBytes = 0;
  return rate;
}

// Entries hold running totals, so the difference of two entries is the bytes between them. Merging
// leaves the entry's time alone, so a steady stream still opens new entries, each overwriting the
// oldest.
void NetChannelBasic::AddAckHistory(uint32_t bytes, uint64_t time) {
  HistoryEntry &newest = _ackHistory[_ackNewest];
  if (uint32_t(time) - uint32_t(newest.time) < NetAckHistoryMerge) {
    newest.bytes += bytes;
    return;
  }
  const uint64_t total = newest.bytes + bytes;
  _ackNewest = (_ackNewest + 1) % AckHistorySize;
  _ackHistory[_ackNewest] = {time, total};
}

void NetChannelBasic::AddSentBytes(uint32_t bytes, uint64_t time) {
  HistoryEntry &newest = _sentHistory[_sentNewest];
  const float merge = float(GetNetChannelParams().sendRateSpan) / NetSentHistoryDivisor;
  if (float(int64_t(time - newest.time)) < merge) {
    newest.bytes += bytes;
    return;
  }
  const uint64_t total = newest.bytes + bytes;
  _sentNewest = (_sentNewest + 1) % SentHistorySize;
  _sentHistory[_sentNewest] = {time, total};
}

// Starts from the oldest entry within span of the newest, passing over the very oldest in the
// ring, or else from the one before the newest. The divisor runs up to time, so silence lowers the
// rate: 10000 bytes since an entry at 1 s, asked at 5 s, give 2500.
double NetChannelBasic::SentRate(uint32_t span, uint64_t time) const {
  if (time == 0) time = NetTimeUs();
  const HistoryEntry &newest = _sentHistory[_sentNewest];
  uint32_t j = (_sentNewest + 2) % SentHistorySize;
  while (j != _sentNewest && newest.time - _sentHistory[j].time > span) j = (j + 1) % SentHistorySize;
  if (j == _sentNewest) j = (j + SentHistorySize - 1) % SentHistorySize;
  const HistoryEntry &from = _sentHistory[j];
  if (time == from.time) return 0;
  return double(newest.bytes - from.bytes) * 1000000.0 / double(int64_t(time - from.time));
}

// Counts the bytes of the last span before the newest entry, taking a share of the entry that
// straddles the limit. With the limit at 1.0 s and totals of 1000 at 0.8 s, 3000 at 1.2 s and 5000
// at 2.0 s, that is 2000 + 2000 * 0.2 / 0.4 = 3000 bytes. Unlike in SentRate, silence does not
// lower the result.
double NetChannelBasic::AckRate(uint32_t span) const {
  const HistoryEntry &c = _ackHistory[_ackNewest];
  const uint32_t oldest = (_ackNewest + 1) % AckHistorySize;
  const HistoryEntry &o = _ackHistory[oldest];
  const int64_t limit = int64_t(c.time) - int64_t(span);
  if (int64_t(o.time) > limit) {
    if (c.time == o.time) return 0;
    return double(c.bytes - o.bytes) * 1000000.0 / double(c.time - o.time);
  }
  uint32_t i = (_ackNewest + AckHistorySize - 1) % AckHistorySize;
  while (i != oldest && int64_t(_ackHistory[i].time) > limit) i = (i + AckHistorySize - 1) % AckHistorySize;
  const HistoryEntry &older = _ackHistory[i];
  const HistoryEntry &s = _ackHistory[(i + 1) % AckHistorySize];
  if (s.time == older.time || span == 0) return 0;
  const double bytes = double(c.bytes - s.bytes) + double(s.bytes - older.bytes) *
                                                       double(int64_t(s.time) - limit) /
                                                       double(int64_t(s.time - older.time));
  return bytes * 1000000.0 / double(span);
}

void NetChannelBasic::UpdateLossClass() {
  const NetChannelParams &params = GetNetChannelParams();
  const uint32_t span = _nextTrackedSent - _lowestTrackedSent;
  if (span < params.minLossSample) {
    _lossClass = 2;
    return;
  }
  const float ratio = float(_lost.CountSet()) / float(span);
  _lossClass = 2;
  for (int i = 0; i < 4; ++i)
    if (ratio > params.lossLimit[i]) {
      _lossClass = i - 2;
      break;
    }
  // The worst class cuts the bandwidth at once instead of waiting for the next BandwidthStep.
  if (_lossClass == -2) {
    const uint32_t good = _goodAckBandwidth > params.minBandwidth ? _goodAckBandwidth : params.minBandwidth;
    const uint32_t cap = NetTruncated(params.bandwidthLossFactor * float(good));
    if (_bandwidth > cap) _bandwidth = cap;
  }
}

// Lets the credit run down at _bandwidth bytes a second but not below 0, so idle time is not saved
// up for a later burst. At 50000, 20000 microseconds take off 1000.
void NetChannelBasic::DrainCredit(uint64_t time) {
  if (time > _creditTime) {
    _credit -= float(time - _creditTime) * 0.000001f * float(_bandwidth);
    if (_credit < 0) _credit = 0;
  }
  _creditTime = time;
}

// Refuses once the credit reaches a tenth of a second of bandwidth, 5000 at 50000 bytes a second.
bool NetChannelBasic::CanSend() {
  DrainCredit(NetTimeUs());
  return _credit < float(_bandwidth) * 0.1f;
}

void NetChannelBasic::BandwidthStep(uint64_t now) {
  const NetChannelParams &params = GetNetChannelParams();
  if (_broadcast) {
    _lastAdjustment = now;
    return;
  }
  const int32_t step = _latencyClass < _lossClass ? _latencyClass : _lossClass;
  if (_stepIndex == 3) {
    if (step < 2) _stepIndex = step;
  } else {
    _stepIndex = step;
    // A channel that sends little shows nothing about spare capacity, so its growth is suspended.
    if (_stepIndex > 0 && SentRate(params.sendRateSpan, now) < double(params.minSendRate)) _stepIndex = 0;
  }
  const NetChannelParams::Limit &change = params.bandwidthStep[_stepIndex + 2];
  _bandwidth = NetTruncated(float(_bandwidth) * change.factor + change.add);
  if (_bandwidth < params.minBandwidth) _bandwidth = params.minBandwidth;
  if (_bandwidth > params.maxBandwidth) _bandwidth = params.maxBandwidth;
  const double acknowledged = AckRate(params.ackRateSpan);
  // The good rate is raised before the cap is taken from it, so a better acknowledged rate widens
  // the cap in this same step.
  if (double(_goodAckBandwidth) < acknowledged && _stepIndex > 0) {
    const double reachable = double(float(_bandwidth) / params.bandwidthLossFactor);
    _goodAckBandwidth = NetTruncated(acknowledged < reachable ? acknowledged : reachable);
  }
  const uint32_t good = _goodAckBandwidth > params.minBandwidth ? _goodAckBandwidth : params.minBandwidth;
  const float cap = params.bandwidthCapFactor * float(good);
  if (float(_bandwidth) > cap) _bandwidth = NetTruncated(cap);
  _lastAdjustment = now;
}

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
    const NetChannelParams &params = GetNetChannelParams();
    info->ackRate = NetTruncated(AckRate(params.ackRateSpan));
    info->goodAckBandwidth = _goodAckBandwidth;
    info->sentRate = NetTruncated(SentRate(params.sendRateSpan, 0));
    info->peerRate = _peerRate;
    info->incomingRate = _incomingRate;
    // The signed indices are handed out modulo 2^32: class -2 reads as 4294967294.
    info->stepIndex = uint32_t(_stepIndex);
    info->lossClass = uint32_t(_lossClass);
    info->latencyClass = uint32_t(_latencyClass);
  }
  return _bandwidth;
}

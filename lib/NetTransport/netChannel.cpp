/*
 * Turns queued messages into numbered, acknowledged datagrams for one address, and arriving
 * datagrams back into deliveries. Send puts a message in one of three queues, PrepareToSend picks
 * one and writes its header, StampDeparture dates it, and AfterSend files it in _sent, where
 * ResendCheck finds it again if no acknowledgement comes. ProcessDatagram drops repeats, lets
 * Sequence update masks, rates and keep-alives, then delivers the message or parks it until its
 * predecessor is delivered. Both directions share _lock, which is let go around user callbacks, so
 * state read before a callback may differ after it.
 */
#include "lib/NetTransport/netChannel.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/NetTransport/netClock.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/netPeer.hpp"
#include "lib/NetTransport/transportProblems.hpp"

namespace {

const char *const NetChannelSource = "El/Network/netchannel";
constexpr int NetChannelPreparedLine = 1174;
constexpr int NetChannelSerialLine = 1196;
constexpr int NetChannelControlLine = 1311;
constexpr int NetChannelOwnerLine = 1322;
constexpr int NetChannelThisLine = 1323;

// The control word holds something other than bitmap bits 32..63.
constexpr uint16_t NetControlFlags = MSG_ORDERED | MSG_PONG | MSG_BANDWIDTH;
// Counters of the receive ring: nothing received, and the repeats left.
constexpr uint8_t NetNothingReceived = 0xFF;
// Message cap of the census above which the lower queues wait.
constexpr uint32_t NetCensusUrgentLimit = 65;
constexpr uint32_t NetCensusGuaranteedLimit = 25;
constexpr uint64_t NetMaxOwnTimeout = 7000000;
constexpr uint64_t NetPongWait = 12000000;
constexpr uint64_t NetPingQuiet = 6000000;
constexpr uint64_t NetPingSpacing = 3000000;
constexpr uint64_t NetPairGap = 50000;
constexpr uint64_t NetPairStart = 2000000;
constexpr uint64_t NetResendCheckInterval = 50000;
constexpr uint64_t NetAdjustmentInterval = 1000000;
// Bandwidth reports in headers are at least this far apart.
constexpr uint64_t NetReportInterval = 600000;

NetChannelParams &NetChannelParamsBlock() {
  static NetChannelParams params;
  return params;
}

// A count on a channel for the length of a call that may run callbacks: a
// callback may release the channel's last other reference. Nothing is held
// while the channel is being destroyed (its count is 0 then).
class NetChannelHold {
public:
  explicit NetChannelHold(NetChannel *channel) : _channel(channel->RefCounter() > 0 ? channel : nullptr) {
    if (_channel) _channel->AddRef();
  }
  ~NetChannelHold() {
    if (_channel) _channel->Release();
  }
  NetChannelHold(const NetChannelHold &) = delete;
  NetChannelHold &operator=(const NetChannelHold &) = delete;

private:
  NetChannel *_channel;
};

uint32_t NetDatagramBytes(const NetMessage *m) { return uint32_t(m->GetLength()) + NetDatagram::IpUdpOverhead; }

void NetAddressBytes(const uint8_t address[NetAddressSize], unsigned (&ip)[4], unsigned &port) {
  // Bytes 2 and 3 hold the port, high byte first: 0x08 0xFC reads as 8 * 256 + 252 = 2300.
  port = unsigned(address[2]) << 8 | address[3];
  for (int i = 0; i < 4; ++i) ip[i] = address[4 + i];
}

} // namespace

const NetChannelParams &GetNetChannelParams() { return NetChannelParamsBlock(); }

void SetNetChannelParams(const NetChannelParams &params) { NetChannelParamsBlock() = params; }

// ---------------------------------------------------------------------------
// Serial masks and queues

void NetSerialMask::ClearBelow(uint32_t limit) {
  int32_t first = 0;
  int32_t end = 0;
  _bits.GetWindow(first, end);
  // The limit is held to the end of the window, so one beyond it clears what is there without
  // widening the window. One at or below the start clears nothing.
  const int64_t stop = int64_t(Bit(limit)) < int64_t(end) ? int64_t(Bit(limit)) : int64_t(end);
  if (stop > first) _bits.SetRange(first, int32_t(stop - first), false);
  _bits.Compact();
}

void NetMessageQueue::Append(NetMessage *message) {
  // The old link goes first because the tail must link to nothing. A message has a single link, so
  // it can be in one queue or one waiting chain at a time.
  message->_queueLink.Free();
  if (_tail) {
    _tail->_queueLink = message;
  } else {
    _head = message;
  }
  _tail = message;
  ++_count;
}

void NetMessageQueue::InsertBySequence(NetMessage *message) {
  const uint32_t sequence = message->GetPoolSequence();
  // Equal sequences go behind those already queued. With 3, 5, 9 in the queue, a new 2 becomes the
  // head and a new 5 lands between the old 5 and 9.
  if (!_head || _head->GetPoolSequence() > sequence) {
    message->_queueLink = _head;
    _head = message;
    if (!_tail) _tail = message;
    ++_count;
    return;
  }
  NetMessage *at = _head;
  while (at->_queueLink && at->_queueLink->GetPoolSequence() <= sequence) at = at->_queueLink;
  message->_queueLink = at->_queueLink;
  at->_queueLink = message;
  if (_tail == at) _tail = message;
  ++_count;
}

Ref<NetMessage> NetMessageQueue::PopHead() {
  Ref<NetMessage> head = std::move(_head);
  if (!head) return head;
  // The link is moved out, not copied, so the popped message no longer holds the rest of the
  // queue.
  _head = std::move(head->_queueLink);
  if (!_head) _tail = nullptr;
  --_count;
  return head;
}

bool NetMessageQueue::Remove(NetMessage *message) {
  if (!_head) return false;
  if (_head == message) {
    PopHead();
    return true;
  }
  for (NetMessage *at = _head; at->_queueLink; at = at->_queueLink) {
    if (at->_queueLink != message) continue;
    // This reference owns the message while its link is handed to the one before it; without it
    // the message could be freed while still being read.
    Ref<NetMessage> keep = std::move(at->_queueLink);
    at->_queueLink = std::move(keep->_queueLink);
    if (_tail == message) _tail = at;
    --_count;
    return true;
  }
  return false;
}

void NetMessageQueue::Clear() {
  while (_head) PopHead();
}

void NetMessageQueue::MoveTo(NetMessageQueue &other) {
  while (Ref<NetMessage> m = PopHead()) other.Append(m);
}

// ---------------------------------------------------------------------------
// NetChannel

NetChannel::~NetChannel() {
  _prepared.Free();
  _records.Clear();
}

uint32_t NetChannel::GetMaxMessageData() { return NetPeer::DefaultMaxMessageData; }

char *NetChannel::GetStateText(char *buffer, size_t size) {
  if (buffer && size > 0) std::snprintf(buffer, size, "local channel (DirectChannel)");
  return buffer;
}

void NetChannel::SetReceiveCallback(NetMessageCallback callback, void *context) {
  std::lock_guard<CriticalSection> guard(_lock);
  _defaultCallback = callback;
  _defaultContext = context;
}

void NetChannel::AddReceiveCallback(const NetReceiveCallbackRecord &record) {
  std::lock_guard<CriticalSection> guard(_lock);
  // Removing first leaves at most one record for a pair of mask and value. The lock is already
  // held here and is taken again inside, so it must allow that.
  RemoveReceiveCallback(record);
  _records.Add(record);
}

bool NetChannel::RemoveReceiveCallback(const NetReceiveCallbackRecord &record) {
  std::lock_guard<CriticalSection> guard(_lock);
  for (int i = 0; i < _records.Size(); ++i)
    if (_records[i].mask == record.mask && _records[i].value == record.value) {
      _records.Delete(i);
      return true;
    }
  return false;
}

void NetChannel::ChooseCallback(uint16_t flags, NetMessageCallback &callback, void *&context) const {
  callback = _defaultCallback;
  context = _defaultContext;
  for (int i = 0; i < _records.Size(); ++i)
    if ((flags & _records[i].mask) == _records[i].value) {
      // The first match in list order wins: a record with mask 0 and value 0 takes whatever the
      // records before it did not. Without a match the default callback stays, which may be null.
      callback = _records[i].callback;
      context = _records[i].context;
      return;
    }
}

// ---------------------------------------------------------------------------
// NetChannelBasic: life

NetChannelBasic::NetChannelBasic(bool broadcast) : _broadcast(broadcast ? 1 : 0) {
  std::memset(_ackCounters, NetNothingReceived, sizeof _ackCounters);
  _address[4] = _address[5] = _address[6] = _address[7] = 0xFF;
}

NetChannelBasic::~NetChannelBasic() {
  Close();
  // Close returns at once on a channel that is not open, so messages still queued are cancelled
  // here.
  CancelAllMessages();
  _waiting.Clear();
  _sent.Clear();
}

double NetChannelBasic::GetMemoryUsed() const {
  return double(_inFlight.WordCount() + _lost.WordCount() + _received.WordCount() + _delivered.WordCount()) * 4;
}

int NetChannelBasic::Init(NetPeer *peer, const uint8_t address[NetAddressSize]) {
  if (_open || !peer) return 0;
  _peer = peer;
  std::memcpy(_address, address, NetAddressSize);
  // The peer is called before the channel lock is taken. StampDeparture runs under the peer's lock
  // and takes the channel's second, so the opposite order here could deadlock.
  if (!_broadcast && !peer->RegisterChannel(address, this)) return 2;
  std::lock_guard<CriticalSection> guard(_lock);
  const uint64_t now = NetTimeUs();
  _nextSerial = 1;
  _ringPosition = _inputMax = _inputMin = _lowestReceived = _repeatHint = 1;
  // One more than this wraps to 0, while the first serial is 1, so the first datagram is not taken
  // for the second of a pair.
  _lastSentSerial = 0xFFFFFFFFu;
  _reackRead = _reackWrite = 0;
  std::memset(_ackCounters, NetNothingReceived, sizeof _ackCounters);
  _lowestTrackedSent = _nextTrackedSent = 0;
  _recentVIMs = 0;
  _lastMsgArrival = now;
  // The ping times and the last departure are set back by their full intervals, so a keep-alive
  // with a ping falls due almost at once instead of after a quiet spell.
  _lastPingArrival = now - NetPingQuiet;
  _lastPingDeparture = now - NetPingSpacing;
  _lastPair = now - NetPairStart;
  _lastResendCheck = now;
  _nextReport = now;
  _lastMsgDeparture = now - _pingInterval;
  ResetFlowControl(now);
  _open = 1;
  return 1;
}

int NetChannelBasic::ChangeAddress(const uint8_t address[NetAddressSize]) {
  NetPeer *peer = _peer;
  if (!_open || !peer) return 0;
  // The channel leaves the peer's registration before the address under it is overwritten. The
  // result is 1 on success, 0 when the channel is not open and 2 when the peer does not accept the
  // new address.
  peer->UnregisterChannel(this);
  {
    std::lock_guard<CriticalSection> guard(_lock);
    std::memcpy(_address, address, NetAddressSize);
  }
  return peer->RegisterChannel(address, this) ? 1 : 2;
}

uint32_t NetChannelBasic::GetMaxMessageData() {
  return _peer ? _peer->GetMaxMessageData() : NetPeer::DefaultMaxMessageData;
}

uint8_t *NetChannelBasic::GetDistantAddress(uint8_t address[NetAddressSize]) {
  std::lock_guard<CriticalSection> guard(_lock);
  std::memcpy(address, _address, NetAddressSize);
  return address;
}

char *NetChannelBasic::GetStateText(char *buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  uint8_t local[NetAddressSize] = {};
  if (_peer && !_peer->GetLocalAddress(local)) std::memset(local, 0, sizeof local);
  std::lock_guard<CriticalSection> guard(_lock);
  unsigned li[4], di[4], lp, dp;
  NetAddressBytes(local, li, lp);
  NetAddressBytes(_address, di, dp);
  const uint64_t now = NetTimeUs();
  // The shift by 7 multiplies by 8 and divides by 1024, from bytes to kilobits: 12800 is shown as
  // 100.
  std::snprintf(buffer, size,
                "NetChannelBasic: %u.%u.%u.%u:%u <-> %u.%u.%u.%u:%u,"
                "timeout=%ums,ctrl=%d,serial=%u,"
                "inputMax=%u,starvation=%d,recentVIMs=%u\n"
                "now=%" PRId64 ",lastMsgArrival=%" PRId64 ",lastMsgDeparture=%" PRId64 ","
                "lastPingArrival=%" PRId64 ",lastPingDeparture=%" PRId64 ","
                "actLatency=%.2fms,goodAckBandwidth=%ukb",
                li[0], li[1], li[2], li[3], lp, di[0], di[1], di[2], di[3], dp, unsigned(_resendTimeout / 1000),
                int(_broadcast), unsigned(_nextSerial), unsigned(_inputMax), int(_starvation),
                unsigned(_recentVIMs), int64_t(now), int64_t(_lastMsgArrival), int64_t(_lastMsgDeparture),
                int64_t(_lastPingArrival), int64_t(_lastPingDeparture), double(_actLatency) * 0.001,
                unsigned(_goodAckBandwidth >> 7));
  return buffer;
}

bool NetChannelBasic::GetResendInfo(NetResendInfo &info) {
  std::lock_guard<CriticalSection> guard(_lock);
  info = NetResendInfo();
  const uint64_t now = NetTimeUs();
  uint64_t sum = 0;
  int position = 0;
  for (Ref<NetMessage> m = _sent.First(position); m; m = _sent.Next(position)) {
    // Only guaranteed messages still without an acknowledgement count. Two of them, sent 100 and
    // 300 microseconds ago, give a mean age of 200 and a maximum of 300.
    if (!(m->GetFlags() & MSG_GUARANTEED) || m->GetState() == NetMessageAcknowledged) continue;
    const uint64_t age = now - m->GetTime();
    ++info.unacknowledged;
    sum += age;
    if (uint32_t(age) > info.maxAge) info.maxAge = uint32_t(age);
  }
  info.meanAge = info.unacknowledged ? uint32_t(sum / info.unacknowledged) : 0;
  info.trackedSpan = _nextTrackedSent - _lowestTrackedSent;
  info.lost = uint32_t(_lost.CountSet());
  return true;
}

uint64_t NetChannelBasic::GetLastMessageArrival() {
  std::lock_guard<CriticalSection> guard(_lock);
  return _lastMsgArrival;
}

void NetChannelBasic::GetQueueInfo(uint32_t &count1, uint32_t &bytes1, uint32_t &count2, uint32_t &bytes2) {
  count1 = bytes1 = count2 = bytes2 = 0;
  std::lock_guard<CriticalSection> guard(_lock);
  // The second pair of totals covers the urgent and guaranteed queues together, so an urgent
  // message is counted there even when it is not guaranteed.
  for (NetMessage *m = _urgent.Head(); m; m = m->_queueLink) ++count2, bytes2 += NetDatagramBytes(m);
  for (NetMessage *m = _guaranteed.Head(); m; m = m->_queueLink) ++count2, bytes2 += NetDatagramBytes(m);
  for (NetMessage *m = _nonGuaranteed.Head(); m; m = m->_queueLink) ++count1, bytes1 += NetDatagramBytes(m);
}

void NetChannelBasic::CountSentBytes(uint32_t bytes) {
  std::lock_guard<CriticalSection> guard(_lock);
  const uint64_t now = NetTimeUs();
  AddSentBytes(bytes, now);
  AddAckHistory(_tallyBytes, now);
}

Ref<NetMessage> NetChannelBasic::GetLastGuaranteed(bool urgent) {
  std::lock_guard<CriticalSection> guard(_lock);
  return urgent ? _lastGuaranteedUrgent : _lastGuaranteedNormal;
}

uint64_t NetChannelBasic::GetDepartureTime(uint32_t serial) {
  Ref<NetMessage> m = _sent.Find(serial);
  return m ? m->GetTime() : 0;
}

void NetChannelBasic::CancelAllMessages() {
  NetChannelHold hold(this);
  NetMessageQueue cancelled;
  {
    std::lock_guard<CriticalSection> guard(_lock);
    _lastGuaranteedUrgent.Free();
    _lastGuaranteedNormal.Free();
    // Everything is gathered in a local queue first, so a message sent from a cancel callback goes
    // to the channel's own queues and does not lengthen the loop below.
    _urgent.MoveTo(cancelled);
    _guaranteed.MoveTo(cancelled);
    _nonGuaranteed.MoveTo(cancelled);
  }
  // Cancel callbacks run without the channel lock.
  while (Ref<NetMessage> m = cancelled.PopHead()) m->Cancel();
}

bool NetChannelBasic::IsTimedOut() {
  std::lock_guard<CriticalSection> guard(_lock);
  const uint64_t now = NetTimeUs();
  // Both silences are required: no ping arrival for 12 seconds and no message for the drop
  // timeout. The cast comes before the multiplication because a 32-bit product would overflow from
  // 4295 seconds on.
  return now > _lastPingArrival + NetPongWait &&
         now > _lastMsgArrival + uint64_t(GetNetChannelParams().dropTimeoutSec) * 1000000;
}

void NetChannelBasic::Tick() {
  const uint64_t now = NetTimeUs();
  if (now > _lastResendCheck + NetResendCheckInterval) ResendCheck(now);
  std::lock_guard<CriticalSection> guard(_lock);
  if (now > _lastAdjustment + NetAdjustmentInterval) BandwidthStep(now);
}

void NetChannelBasic::Close() {
  if (!_open) return;
  NetChannelHold hold(this);
  // Cleared before the cancel callbacks run, so that a Send made by one of them is refused and a
  // nested Close returns at once.
  _open = 0;
  CancelAllMessages();
  if (!_broadcast && _peer) _peer->UnregisterChannel(this);
  _peer = nullptr;
  {
    std::lock_guard<CriticalSection> guard(_lock);
    _records.Clear();
    _defaultCallback = nullptr;
    _defaultContext = nullptr;
    // Waiting chains hang on the queue links: unlink them one by one.
    int position = 0;
    for (Ref<NetMessage> m = _waiting.First(position); m; m = _waiting.Next(position)) {
      Ref<NetMessage> next = std::move(m->_queueLink);
      while (next) next = std::move(next->_queueLink);
    }
    _waiting.Clear();
    _sent.Clear();
  }
  if (NetMessagePool *pool = GlobalMessagePool()) pool->Collect();
}

void NetChannelBasic::Notify(NetMessage *message, int32_t event) {
  if (!message->_callback) return;
  // The lock must be held exactly once on entry: a second hold by the same thread would keep it
  // locked during the callback. The extra reference keeps the message alive meanwhile. The
  // callback's result becomes the notification state, which the callers compare to decide whether
  // a later event is reported.
  Ref<NetMessage> keep = message;
  _lock.Unlock();
  const int32_t next = message->_callback(message, event, message->_context);
  _lock.Lock();
  message->_notificationState = next;
}

// ---------------------------------------------------------------------------
// Sending

void NetChannelBasic::Send(NetMessage *message, bool urgent) {
  if (!_open || !message) return;
  if (uint32_t(message->GetDataLength()) > GetMaxMessageData()) {
    NetTransport::SetNetBadEvent((message->GetFlags() & MSG_VOICE) ? 4 : 3);
    return;
  }
  const uint64_t now = NetTimeUs();
  const uint16_t flags = message->GetFlags();
  std::lock_guard<CriticalSection> guard(_lock);
  if (flags & MSG_GUARANTEED) {
    // A life time of 0 means no expiry, so DropExpired cannot take a guaranteed message. For the
    // others the clock starts here, in the _time to which DropExpired adds the life time.
    message->_timeToLive = 0;
    message->_queueTime = now;
    ((flags & MSG_URGENT) ? _lastGuaranteedUrgent : _lastGuaranteedNormal) = message;
  } else if (message->_timeToLive != 0) {
    message->_queueTime = message->_time = now;
  }
  // The argument affects only the choice of queue. Which of the two last-guaranteed references was
  // set above depends on the message's own flag.
  if (urgent || (flags & MSG_URGENT)) {
    _urgent.Append(message);
  } else if (flags & MSG_GUARANTEED) {
    _guaranteed.Append(message);
  } else {
    _nonGuaranteed.Append(message);
  }
}

void NetChannelBasic::CountQueued(SendCensus *census) {
  if (!census || census->size < SendCensus::MinSize) return;
  ++census->channels;
  std::lock_guard<CriticalSection> guard(_lock);
  if (!_urgent.Empty()) {
    ++census->channelsWithUrgent;
    census->urgentMessages += _urgent.Count();
  }
  if (!_guaranteed.Empty()) {
    ++census->channelsWithGuaranteed;
    census->guaranteedMessages += _guaranteed.Count();
  }
}

void NetChannelBasic::DropExpired(uint64_t now) {
  for (;;) {
    NetMessage *head = _nonGuaranteed.Head();
    // Only the head is tested, so an expired message behind one that has not expired stays queued
    // for now. The head is read afresh on each turn because Notify lets go of the lock and the
    // queue may change.
    if (!head || head->_timeToLive == 0 || now <= head->_time + head->_timeToLive) return;
    Ref<NetMessage> expired = _nonGuaranteed.PopHead();
    expired->_state = NetMessageExpired;
    const int32_t ns = expired->_notificationState;
    if (ns == NetMessageSent || ns == NetMessageExpired || ns == NetMessageResent)
      Notify(expired, NetMessageExpired);
  }
}

bool NetChannelBasic::PrepareToSend(SendCensus *census) {
  if (!_open) return false;
  NetChannelHold hold(this);
  std::lock_guard<CriticalSection> guard(_lock);
  // Without a census of sufficient size neither the send budget nor the limits on the lower queues
  // apply. A broadcast channel skips the budget but keeps the limits. With 10 urgent and 25
  // guaranteed messages counted, the guaranteed queue may send and the non-guaranteed one waits.
  const bool counted = census && census->size >= SendCensus::MinSize;
  if (counted && !_broadcast) {
    UpdateLossClass();
    if (!CanSend()) return false;
  }
  // Many urgent messages over all channels hold back both lower queues;
  // many guaranteed ones the non-guaranteed queue.
  const bool lowerQueues = !counted || census->urgentMessages < NetCensusUrgentLimit;
  NetMessageQueue *queue = nullptr;
  if (!_urgent.Empty()) {
    queue = &_urgent;
  } else if (lowerQueues && !_guaranteed.Empty()) {
    queue = &_guaranteed;
  } else if (lowerQueues && (!counted || census->guaranteedMessages < NetCensusGuaranteedLimit)) {
    DropExpired(NetTimeUs());
    if (!_nonGuaranteed.Empty()) queue = &_nonGuaranteed;
  }
  if (!queue) return false;
  if (_prepared) {
    // The held message is neither lost nor sent twice: nothing is taken.
    FailedAssertion(NetChannelSource, NetChannelPreparedLine, "!prepared");
    return false;
  }
  _prepared = queue->PopHead();
  PrepareHeader(_prepared);
  return true;
}

// The index of the first counter in 1..254 of n counters, n when none. Eight
// counters at a time: a word is skipped when each of its bytes is 0 or 0xFF
// (its low seven bits copy its top bit).
static size_t NetFirstRepeatCounter(const uint8_t *counters, size_t n) {
  // For a byte 0xFF the low bits are 0x7F and the top bit 1, times 0x7F, gives 0x7F as well; 0
  // gives 0 on both sides. A 3 gives 3 against 0 and 0x80 gives 0 against 0x7F, so the word loop
  // stops. No product carries into the next byte, so byte order does not matter.
  constexpr uint64_t Low = 0x7F7F7F7F7F7F7F7Full;
  constexpr uint64_t Top = 0x0101010101010101ull;
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    uint64_t w;
    std::memcpy(&w, counters + k, sizeof w);
    if ((w & Low) != ((w >> 7) & Top) * 0x7F) break;
  }
  for (; k < n; ++k)
    if (counters[k] >= 1 && counters[k] <= 254) return k;
  return n;
}

uint32_t NetChannelBasic::OldestUnrepeated() const {
  // No counter below the hint asks to be carried: the scan starts there
  // (or at the oldest slot, after the newest) and runs to the newest slot.
  const uint32_t oldest = _inputMax - (RingSize - 1);
  // If RingSize were 8, with _inputMax 20 and the hint at 17, oldest is 13, behind 3 and skip 4,
  // so the scan covers the 4 slots of serials 17 to 20. While _inputMax is small, oldest wraps
  // below zero, and adding skip and the index brings it back.
  const uint32_t behind = _inputMax - _repeatHint;
  const uint32_t skip = behind < RingSize ? RingSize - 1 - behind : 0;
  const uint32_t start = (_ringPosition + 1 + skip) % RingSize;
  const uint32_t length = RingSize - skip;
  const uint32_t first = length < RingSize - start ? length : RingSize - start;
  size_t k = NetFirstRepeatCounter(_ackCounters + start, first);
  // The range may run over the end of the array; the rest is scanned from slot 0, with the index
  // continuing from the first part.
  if (k == first && length > first) k = first + NetFirstRepeatCounter(_ackCounters, length - first);
  if (k < length) return _repeatHint = oldest + skip + uint32_t(k);
  _repeatHint = _inputMax;
  return _inputMax;
}

void NetChannelBasic::SetCounter(uint32_t slot, uint32_t serial, uint8_t value) {
  _ackCounters[slot] = value;
  // Keeps the rule OldestUnrepeated relies on: no counter older than the hint still has repeats
  // left. Age is compared as distance from _inputMax, so a serial of 12 moves a hint of 17 back
  // when _inputMax is 20.
  if (value >= 1 && value <= 254 && _inputMax - serial > _inputMax - _repeatHint) _repeatHint = serial;
}

void NetChannelBasic::PrepareHeader(NetMessage *m) {
  const NetMessageState state = m->_state;
  if (state == NetMessageSent || state == NetMessageResent || state == NetMessageFailed) {
    // A repeat keeps its serial, so the receiver can recognise it, and waits longer each time.
    // With a steady _resendTimeout of 1 second the waits are 1, 2, 3 seconds and so on, up to 7.
    m->_timeout += _resendTimeout;
    if (m->_timeout > NetMaxOwnTimeout) m->_timeout = NetMaxOwnTimeout;
    m->_firstSend = 0;
  } else {
    if (m->GetSerial() != MSG_SERIAL_NULL)
      FailedAssertion(NetChannelSource, NetChannelSerialLine, "msg->header->serial == MSG_SERIAL_NULL");
    m->SetSerial(_nextSerial);
    // The null serial marks a message without a number, so the counter steps over it to 1.
    if (++_nextSerial == MSG_SERIAL_NULL) _nextSerial = 1;
    m->_state = NetMessageNumbered;
    m->_timeout = _resendTimeout;
    if (m->GetFlags() & MSG_PING) m->_pingUnanswered = 1;
  }
  const uint64_t now = NetTimeUs();
  // The report travels in the second control word, so it goes only on a message that does not
  // already use that word for something else. The flag is set before the flags are read again
  // below, because it also halves the bitmap.
  if (_pairInterval != 0 && !(m->GetFlags() & NetControlFlags) && now > _nextReport) {
    m->SetFlags(uint16_t(m->GetFlags() | MSG_BANDWIDTH));
    m->SetControl2(TakeBandwidthReport());
    _nextReport = now + NetReportInterval;
  }
  const uint16_t flags = m->GetFlags();
  const uint32_t n = (flags & NetControlFlags) ? 31 : 63;
  uint32_t ackSerial;
  if (flags & MSG_PONG) {
    ackSerial = m->_pongSerial;
  } else if (_ackCounters[_ringPosition] == NetNothingReceived) {
    ackSerial = _inputMax;
  } else if (_reackRead != _reackWrite) {
    ackSerial = _reack[_reackRead];
    _reackRead = (_reackRead + 1) % ReackSize;
  } else {
    const uint32_t s = OldestUnrepeated();
    // The window is placed so that the oldest serial still to be repeated is its lowest bit,
    // without passing the newest. With s = 100 and n = 63, an _inputMax of 200 gives 163, covering
    // 100 to 163; an _inputMax of 120 gives 120, covering 57 to 120.
    ackSerial = uint64_t(s) + n < _inputMax ? s + n : _inputMax;
  }
  const uint32_t low = ackSerial < n ? 0 : ackSerial - n;
  if (ackSerial >= _inputMin && ackSerial <= _inputMax) {
    const uint32_t stop = low > _inputMin ? low : _inputMin;
    uint32_t slot = SlotOf(ackSerial);
    // Each serial this header covers uses up one of its repeats. Serials older than _inputMin have
    // no slot in the ring and are left out; slots are walked backwards and wrap from 0 to the last
    // one.
    for (uint32_t n = ackSerial - stop + 1; n > 0; --n, slot = (slot + RingSize - 1) % RingSize) {
      uint8_t &counter = _ackCounters[slot];
      if (counter >= 1 && counter <= 254) --counter;
    }
  }
  uint64_t bitmap = 0;
  for (uint32_t j = low;; ++j) {
    // The newest serial ends in bit 0: with ackSerial 10 and serials 8 and 10 received, the low
    // bits are 101. The end test stands before the increment, so the largest serial cannot make
    // the loop wrap.
    bitmap = bitmap << 1 | (_received.Get(j) ? 1u : 0u);
    if (j == ackSerial) break;
  }
  _recentVIMs = 0;
  if (flags & NetControlFlags) {
    // A predecessor gets its serial only when it is prepared itself, so the number is read this
    // late. The reference is then dropped, and a repeat keeps the control word written the first
    // time.
    if ((flags & MSG_ORDERED) && m->_predecessor) {
      m->SetControl2(m->_predecessor->GetSerial());
      m->_predecessor.Free();
    }
    if ((flags & MSG_ORDERED) && m->GetControl2() == MSG_SERIAL_NULL)
      FailedAssertion(NetChannelSource, NetChannelControlLine, "msg->header->c.control2 != MSG_SERIAL_NULL");
    m->SetAckBits(uint32_t(bitmap));
  } else {
    m->SetAckBits(uint32_t(bitmap));
    m->SetControl2(uint32_t(bitmap >> 32));
  }
  m->SetAckSerial(ackSerial);
  if (!m->_channel) FailedAssertion(NetChannelSource, NetChannelOwnerLine, "msg->channel != 0");
  else if (m->_channel != this) FailedAssertion(NetChannelSource, NetChannelThisLine, "msg->channel == this");
}

uint64_t NetChannelBasic::StampDeparture(uint64_t previous) {
  // Under the channel lock as well as the peer's: a user's thread may read
  // the prepared message's header (ordering a message after it).
  std::lock_guard<CriticalSection> guard(_lock);
  const uint64_t oldDeparture = _lastMsgDeparture;
  const uint64_t now = NetTimeUs();
  _lastMsgDeparture = now;
  NetMessage *m = _prepared;
  if (!_open || !m) return _lastMsgDeparture;
  m->_time = now;
  const uint16_t flags = m->GetFlags();
  // Tells the peer how long the ping was held here, time in the queue included, so it is written
  // at departure rather than with the rest of the header. Unsigned subtraction of the low words is
  // right across a wrap, up to about 71 minutes.
  if (flags & MSG_PONG) m->SetControl2(uint32_t(now) - uint32_t(m->_pingArrival));
  if (flags & MSG_PING) _lastPingDeparture = now;
  const uint32_t serial = m->GetSerial();
  // A pair needs consecutive serials and a previous departure of this channel that is no older
  // than the time passed in and at most 50000 microseconds ago: a gap of 40000 qualifies, one of
  // 60000 does not.
  const bool pair = serial == _lastSentSerial + 1 && previous != 0 && oldDeparture >= previous &&
                    oldDeparture + NetPairGap >= now;
  if (m->SetPairFlag(pair)) _lastPair = now;
  _lastSentSerial = serial;
  // Only the first departure of a serial enters loss tracking. A repeat has another state by now
  // and does not become in flight again.
  if (m->_state == NetMessageNumbered) {
    if (serial >= _lowestTrackedSent) _inFlight.Set(serial);
    if (serial >= _nextTrackedSent) _nextTrackedSent = serial + 1;
  }
  return _lastMsgDeparture;
}

void NetChannelBasic::AfterSend() {
  NetChannelHold hold(this);
  _lock.Lock();
  Ref<NetMessage> m = std::move(_prepared);
  if (!_open || !m) {
    _lock.Unlock();
    return;
  }
  _sent.Insert(m);
  const uint32_t bytes = NetDatagramBytes(m);
  AddSentBytes(bytes, m->_time);
  // The credit is drained up to now before the new bytes are added, so that the time gone by is
  // not charged against this datagram.
  DrainCredit(NetTimeUs());
  _credit += float(bytes);
  const int32_t ns = m->_notificationState;
  if (ns == NetMessageSent || ns == NetMessageExpired || ns == NetMessageResent) Notify(m, m->_state);
  _lock.Unlock();
}

// ---------------------------------------------------------------------------
// Receiving

void NetChannelBasic::RearmDuplicate(uint32_t serial, const NetMessage *message) {
  if (serial < _lowestReceived) return;
  // This serial has left the ring and has no counter to rearm, so it waits in a small circular
  // queue for PrepareHeader to acknowledge it again. One place stays free to tell a full queue
  // from an empty one; when full, the serial is dropped and a further repeat can ask again.
  if (serial < _inputMin) {
    const uint32_t next = (_reackWrite + 1) % ReackSize;
    if (next == _reackRead) return;
    _reack[_reackWrite] = serial;
    _reackWrite = next;
    return;
  }
  if (!HasSlot(serial)) return;
  const uint32_t slot = SlotOf(serial);
  _arrivals[slot] = uint32_t(message->_time);
  // A repeat of a guaranteed message suggests that its acknowledgement did not arrive, so the
  // serial gets its full number of repeats back.
  if (message->GetFlags() & MSG_GUARANTEED) SetCounter(slot, serial, GetNetChannelParams().ackRepeat);
}

void NetChannelBasic::ProcessDatagram(const uint8_t *datagram, const uint8_t sender[NetAddressSize]) {
  const uint16_t length = NetDatagram::ReadU16(datagram + NetDatagram::LengthOffset);
  NetMessagePool *pool = GlobalMessagePool();
  // The length counts header and data together, so a smaller value would make the data size below
  // negative.
  if (length < NetDatagram::HeaderSize || !pool) return;
  NetChannelHold hold(this);
  Ref<NetMessage> m = pool->NewMessage(int(length) - int(NetDatagram::HeaderSize), this);
  if (!m) return;
  m->SetFromDatagram(datagram);
  const uint32_t serial = m->GetSerial();
  const uint16_t flags = m->GetFlags();
  _lock.Lock();
  // Broadcast channels and messages that want no acknowledgement bypass serial tracking and
  // ordering, and go straight to the callback at the end.
  const bool sequenced = !_broadcast && !(flags & MSG_NO_ACK);
  if (sequenced && serial >= NetSerialMask::Limit) {
    // Its serial could not be marked received: every repeat would be taken
    // in again (and parked again). No sender gets this far.
    ++_badDatagrams;
    _lock.Unlock();
    m->ReleaseToPool();
    return;
  }
  if (!_broadcast && IsReceived(serial)) {
    if (serial == MSG_SERIAL_NULL && !(flags & MSG_NO_ACK)) ++_badDatagrams;
    RearmDuplicate(serial, m);
    _lock.Unlock();
    m->ReleaseToPool();
    return;
  }
  NetMessageCallback callback = nullptr;
  void *context = nullptr;
  ChooseCallback(flags, callback, context);
  m->_callback = callback;
  m->_context = context;
  m->SetAddress(sender);
  m->_state = NetMessageReceived;
  m->_notificationState = NetMessageReceived;
  if (sequenced) {
    Sequence(m);
    if (flags & MSG_PING) AnswerPing(m);
    // Comes after Sequence, which may have raised the lowest recorded serial and so left parked
    // messages whose predecessor can no longer be recorded.
    DeliverStaleWaiting();
    if (flags & MSG_INTERNAL) {
      _lock.Unlock();
      return;
    }
    if (flags & MSG_GUARANTEED) {
      const uint32_t predecessor = m->GetControl2();
      if ((flags & MSG_ORDERED) && predecessor >= serial) {
        // No sender numbers a message before its predecessor: parked, it
        // would wait for good. It is delivered as if that one had been.
        ++_badDatagrams;
      } else if ((flags & MSG_ORDERED) && !IsDelivered(predecessor)) {
        Ref<NetMessage> previous;
        // The table is keyed by the predecessor's serial and holds one entry per key; earlier
        // messages waiting for the same one hang on the new entry's link. If 7 and 9 both wait for
        // 5, then 9 is in the table with 7 linked behind it.
        _waiting.Insert(m, &previous);
        m->_queueLink = previous;
        _lock.Unlock();
        return;
      }
      // Unlocks before it returns, so there is no unlock here.
      DeliverInOrder(m);
      return;
    }
  }
  _lock.Unlock();
  // Notify is not used because it expects the lock to be held, and this path has already let go of
  // it.
  if (m->_callback) m->_notificationState = m->_callback(m, NetMessageReceived, m->_context);
}

void NetChannelBasic::RaiseLowestReceived(uint32_t limit) {
  _received.ClearBelow(limit);
  _delivered.ClearBelow(limit);
  _lowestReceived = limit;
}

void NetChannelBasic::Sequence(NetMessage *m) {
  const NetChannelParams &params = GetNetChannelParams();
  const uint32_t s = m->GetSerial();
  if (_inputMax < s) {
    const uint32_t advance = s - _inputMax;
    // Slots of skipped serials are marked as not received: going from 10 to 13 resets those of 11,
    // 12 and 13. A jump of a whole ring or more leaves no slot valid, so all are reset at once.
    if (advance >= RingSize) {
      std::memset(_ackCounters, NetNothingReceived, sizeof _ackCounters);
      _ringPosition = (_ringPosition + advance) % RingSize;
    } else {
      for (uint32_t k = 0; k < advance; ++k) {
        _ringPosition = (_ringPosition + 1) % RingSize;
        _ackCounters[_ringPosition] = NetNothingReceived;
      }
    }
    _inputMax = s;
  }
  // Keeps one slot per serial: if RingSize were 8 and _inputMax 20, the ring would stand for 13 to
  // 20.
  if (_inputMax - _inputMin >= RingSize) _inputMin = _inputMax - (RingSize - 1);
  // The masks are cut back before the new serial is set in them, so that a
  // serial far ahead never makes them span more than the window.
  if (_inputMax - _lowestReceived > params.receiveWindow) {
    // The extra 4096 spares a cut on each new datagram. With a receiveWindow of 20000, _inputMax
    // 30001 and the lowest at 10000, the limit becomes 14097, and the next cut is due some 4096
    // serials later. The check below matters for windows under 4096.
    uint32_t limit = _inputMax - params.receiveWindow + 4096;
    if (limit > _inputMax) limit = _inputMax;
    if (limit > _lowestReceived) RaiseLowestReceived(limit);
  }
  if (s >= _lowestReceived) _received.Set(s);
  if (m->GetFlags() & MSG_GUARANTEED) ++_recentVIMs;
  if (s >= _inputMin) SetCounter(SlotOf(s), s, params.ackRepeat);
  // A header with a control word covers only 32 serials. When the oldest one to be repeated is
  // further back and nothing is queued to carry acknowledgements, KeepAliveStep is told to make a
  // carrier.
  if (_inputMax - OldestUnrepeated() > 31 && _urgent.Empty() && _guaranteed.Empty() && _nonGuaranteed.Empty())
    _starvation = 1;
  _lastMsgArrival = m->_time;
  if (HasSlot(s)) _arrivals[SlotOf(s)] = uint32_t(m->_time);
  const uint16_t flags = m->GetFlags();
  if (flags & MSG_PONG) LatencySample(m);
  if (flags & MSG_BANDWIDTH) PeerReportedRate(m->GetControl2(), true);
  if (flags & MSG_PAIR) PairSample(m);
  // May let go of the lock for callbacks, so it runs after the masks, counters and arrival time
  // are complete. It also fills the tallies that the next line uses.
  Acknowledge(m);
  if (_tallyMessages > 0) AddAckHistory(_tallyBytes, m->_time);
  KeepAliveStep(m->_time);
}

void NetChannelBasic::AcknowledgeSerial(uint32_t serial) {
  // Both marks are cleared even if the record has already left _sent. A second acknowledgement of
  // the same serial is neither tallied nor reported again.
  _lost.Reset(serial);
  _inFlight.Reset(serial);
  Ref<NetMessage> m = _sent.Find(serial);
  if (!m || m->_state == NetMessageAcknowledged) return;
  m->_state = NetMessageAcknowledged;
  ++_tallyMessages;
  _tallyBytes += NetDatagramBytes(m);
  const int32_t ns = m->_notificationState;
  if (ns == NetMessageResent || ns == NetMessageAcknowledged) Notify(m, NetMessageAcknowledged);
}

void NetChannelBasic::Acknowledge(NetMessage *m) {
  _tallyMessages = 0;
  _tallyBytes = 0;
  const uint16_t flags = m->GetFlags();
  const uint32_t a = m->GetAckSerial();
  const bool wide = !(flags & NetControlFlags);
  uint64_t bitmap = m->GetAckBits();
  if (wide) bitmap |= uint64_t(m->GetControl2()) << 32;
  const uint32_t window = wide ? 64 : 32;
  const uint32_t low = a < window - 1 ? 0 : a - window + 1;
  bool gap = false;
  uint32_t reference = 0;
  // Bit 0 stands for serial a, and the walk goes to older ones. With a = 10 and the bits 1011,
  // serials 10, 9 and 7 are acknowledged and 8 becomes the reference, the newest one missing with
  // an older one received. The walk ends when no set bits remain, so zeros below the oldest
  // received serial are not taken as a gap.
  for (uint32_t j = a; bitmap != 0; --j, bitmap >>= 1) {
    if (bitmap & 1) {
      AcknowledgeSerial(j);
    } else if (!gap) {
      gap = true;
      reference = j;
    }
    if (j == low) break;
  }
  NetDatagram::AckPayload payload;
  if ((flags & MSG_INTERNAL) &&
      NetDatagram::ReadAckPayload(m->GetData(), uint32_t(m->GetDataLength()), payload)) {
    if (payload.wordCount < NetDatagram::AckWordsOfWindow(payload.first, payload.last)) ++_badDatagrams;
    if (payload.rate != 0) PeerReportedRate(payload.rate, false);
    for (uint32_t i = 0; i < payload.wordCount; ++i) {
      const uint32_t word = payload.Word(i);
      for (uint32_t b = 0; b < 32; ++b) {
        // With first = 65, bit 3 of word 1 is serial 65 + 32 + 3 = 100. The reference rises to the
        // newest serial acknowledged here, so missing ones before it count as lost too.
        const uint32_t serial = payload.first + 32 * i + b;
        if (word & (1u << b)) {
          AcknowledgeSerial(serial);
          if (serial > reference) reference = serial;
        } else {
          gap = true;
        }
      }
    }
  }
  if (!gap) return;
  // Later serials have arrived, so what is still in flight up to the reference is taken as lost.
  // Acknowledged serials lost their mark above and are not met here.
  for (uint32_t j = _inFlight.FirstSet(); j != NetSerialMask::None && j <= reference; j = _inFlight.NextSet(j)) {
    _inFlight.Reset(j);
    if (j >= _lowestTrackedSent) _lost.Set(j);
  }
}

// Enter with the lock held once; it is released on return. With stale set, a message below the
// lowest recorded serial is still reported, although it can no longer be marked as delivered.
void NetChannelBasic::DeliverInOrder(NetMessage *first, bool stale) {
  // Depth first, as a recursion over the chains would go, without its
  // depth: the next message to deliver is on top. Nothing is allocated
  // while nothing waits.
  std::vector<Ref<NetMessage>> pending;
  Ref<NetMessage> m = first;
  for (;;) {
    const uint32_t s = m->GetSerial();
    if (stale || s >= _lowestReceived) Notify(m, NetMessageReceived);
    // The mark is set after the callback and in the same hold of the lock as the look-up below. A
    // message arriving during the callback with this one as predecessor is therefore parked and
    // then found here; it cannot fall between the two.
    if (s >= _lowestReceived) _delivered.Set(s);
    Ref<NetMessage> chain;
    if (_waiting.Used() > 0 && _waiting.Remove(s, &chain)) {
      const size_t at = pending.size();
      while (chain) {
        Ref<NetMessage> link = std::move(chain->_queueLink);
        pending.emplace_back(std::move(chain));
        chain = std::move(link);
      }
      // The new links were appended front to back, so turning them round puts the head of the
      // chain on top. What waits for that message is then delivered before the next link.
      std::reverse(pending.begin() + std::ptrdiff_t(at), pending.end());
    }
    if (pending.empty()) break;
    m = std::move(pending.back());
    pending.pop_back();
  }
  _lock.Unlock();
}

void NetChannelBasic::DeliverStaleWaiting() {
  if (_waiting.Used() == 0) return;
  // The keys are copied first because DeliverInOrder lets go of the lock and changes the table,
  // which would upset a walk in progress. Sorting releases the oldest predecessors first, and a
  // key that has gone in the meantime is skipped.
  std::vector<uint32_t> stale;
  int position = 0;
  for (Ref<NetMessage> m = _waiting.First(position); m; m = _waiting.Next(position))
    if (m->GetControl2() < _lowestReceived) stale.push_back(m->GetControl2());
  if (stale.empty()) return;
  std::sort(stale.begin(), stale.end());
  for (uint32_t predecessor : stale) {
    Ref<NetMessage> chain;
    if (!_waiting.Remove(predecessor, &chain)) continue;
    while (chain) {
      Ref<NetMessage> next = std::move(chain->_queueLink);
      DeliverInOrder(chain, true);
      // DeliverInOrder returned unlocked, while this loop and the caller expect the lock to be
      // held.
      _lock.Lock();
      chain = std::move(next);
    }
  }
}

void NetChannelBasic::AnswerPing(const NetMessage *ping) {
  NetMessage *answer = nullptr;
  // A pong needs the second control word for the hold time, so an urgent message that already uses
  // it cannot carry one. Failing that, the head of the non-guaranteed queue is moved up, and only
  // with that queue empty is a message made.
  for (NetMessage *m = _urgent.Head(); m; m = m->_queueLink)
    if (!(m->GetFlags() & NetControlFlags)) {
      answer = m;
      break;
    }
  Ref<NetMessage> made;
  if (!answer) {
    if (!_nonGuaranteed.Empty()) {
      made = _nonGuaranteed.PopHead();
    } else if (NetMessagePool *pool = GlobalMessagePool()) {
      // A pong of its own carries no user data: the receiver takes it in
      // as a channel message and delivers nothing.
      made = pool->NewMessage(0, this);
      if (made) MarkAckCarrier(made);
    }
    if (!made) return;
    _urgent.Append(made);
    answer = made;
  }
  answer->SetFlags(uint16_t(answer->GetFlags() | MSG_PONG));
  // PrepareHeader acknowledges this serial, and StampDeparture works out the hold time from the
  // arrival.
  answer->_pongSerial = ping->GetSerial();
  answer->_pingArrival = ping->_time;
}

// ---------------------------------------------------------------------------
// Keep-alives and resends

void NetChannelBasic::KeepAlive(uint64_t time) {
  if (!_open) return;
  std::lock_guard<CriticalSection> guard(_lock);
  KeepAliveStep(time);
}

void NetChannelBasic::KeepAliveStep(uint64_t t) {
  if (_broadcast) return;
  if (t == 0) t = NetTimeUs();
  // Any one reason is enough: acknowledgements that found no carrier, guaranteed messages received
  // since the last header and half an interval gone, a quiet spell without pings, or a full
  // interval without a departure. With an interval of 4 seconds, received guaranteed messages
  // shorten the wait to 2.
  const bool due = _starvation || (_recentVIMs != 0 && t >= _lastMsgDeparture + _pingInterval / 2) ||
                   (t >= _lastPingArrival + NetPingQuiet && t >= _lastPingDeparture + NetPingSpacing) ||
                   t >= _lastMsgDeparture + _pingInterval;
  if (!due) return;
  // A message already at the head of the urgent queue serves as the keep-alive, since any header
  // carries acknowledgements.
  NetMessage *m = _urgent.Head();
  if (!m) {
    NetMessagePool *pool = GlobalMessagePool();
    Ref<NetMessage> made = pool ? pool->NewMessage(0, this) : Ref<NetMessage>();
    if (!made) return;
    made->SetDataLength(0);
    MarkAckCarrier(made);
    _urgent.Append(made);
    m = made;
  }
  if (t > _lastPingDeparture + NetPingSpacing) {
    m->SetFlags(uint16_t(m->GetFlags() | MSG_PING));
    _lastPingDeparture = t;
  }
  _starvation = 0;
  // Set although nothing has left yet, so that further calls do not queue another carrier;
  // StampDeparture writes the real time later.
  _lastMsgDeparture = t;
}

void NetChannelBasic::MarkAckCarrier(NetMessage *m) {
  m->SetFlags(uint16_t(m->GetFlags() | MSG_INTERNAL));
  const uint32_t length = uint32_t(m->GetDataLength());
  if (length == 0) return;
  // Too short for the payload header and one bitmap word, so the data is only zeroed.
  if (length < NetDatagram::AckPayloadHeader + 4) {
    std::memset(m->GetData(), 0, length);
    return;
  }
  const uint32_t rate = _pairInterval != 0 ? TakeBandwidthReport() : 0;
  const uint32_t h = _received.LastSet();
  const uint32_t g = _received.FirstSet();
  uint32_t first = 1;
  uint32_t last = 1;
  uint32_t bitmap[(NetDatagram::MaxLength - NetDatagram::HeaderSize) / 4] = {};
  if (h != NetSerialMask::None) {
    // The span from oldest to newest received is rounded up to whole words: 60 to 100 is 41
    // serials and needs 64 bits. If there is less room, the window keeps its newest end.
    uint64_t bits = (uint64_t(h) - g + 32) / 32 * 32;
    const uint64_t room = 32 * uint64_t((length - NetDatagram::AckPayloadHeader) / 4);
    if (bits > room) bits = room;
    if (bits > 32 * uint64_t(std::size(bitmap))) bits = 32 * uint64_t(std::size(bitmap));
    // With h = 100 and 64 bits the window is 37 to 100. With h = 50 it would start below serial 1,
    // so it is 1 to 64 and the bits past 50 stay zero.
    if (h >= bits) {
      last = h;
      first = uint32_t(h - bits + 1);
    } else {
      first = 1;
      last = uint32_t(bits);
    }
    for (uint32_t i = 0; i < bits / 32; ++i)
      for (uint32_t b = 0; b < 32; ++b)
        if (_received.Get(first + 32 * i + b)) bitmap[i] |= 1u << b;
  }
  NetDatagram::WriteAckPayload(m->GetData(), length, rate, first, last, bitmap);
}

void NetChannelBasic::ResendCheck(uint64_t now) {
  _lastResendCheck = now;
  if (!_open) return;
  const NetChannelParams &params = GetNetChannelParams();
  NetChannelHold hold(this);
  std::lock_guard<CriticalSection> guard(_lock);
  const float lossWait = params.lossLatencyFactor * float(_latency) + params.lossLatencyAdd;
  // A message sent before this time and still in flight counts as lost. A wait of 250000
  // microseconds puts the limit that far before now. The negated test also catches a wait that is
  // not a number, and a wait longer than the clock's value gives 0, so nothing is lost by age.
  const uint64_t lossLimit = !(lossWait > 0) ? now : double(lossWait) < double(now) ? now - uint64_t(lossWait) : 0;
  const uint64_t span = params.sendRateSpan;
  int position = 0;
  for (Ref<NetMessage> m = _sent.First(position); m; m = _sent.Next(position))
    if (m->_time < lossLimit && _inFlight.Get(m->GetSerial())) {
      _inFlight.Reset(m->GetSerial());
      if (m->GetSerial() >= _lowestTrackedSent) _lost.Set(m->GetSerial());
    }
  // A serial is done with when its record has gone from _sent or is older than the span used for
  // the send rate.
  auto retired = [&](uint32_t serial) {
    Ref<NetMessage> m = _sent.Find(serial);
    return !m || m->_time + span < now;
  };
  for (NetSerialMask *mask : {&_lost, &_inFlight})
    for (uint32_t j = mask->FirstSet(); j != NetSerialMask::None; j = mask->NextSet(j))
      if (retired(j)) mask->Reset(j);
  // Serials below next - maxTrackedSent are given up below in any case, so
  // the walk starts there.
  uint32_t from = _lowestTrackedSent;
  bool moved = false;
  if (_nextTrackedSent - _lowestTrackedSent > params.maxTrackedSent) {
    from = _nextTrackedSent - params.maxTrackedSent;
    moved = true;
  }
  // Ends one past the newest retired serial: with 10 to 15 tracked and 12 retired it becomes 13,
  // and marks below that are cleared in both masks.
  uint32_t lowest = from;
  for (uint32_t j = from; j != _nextTrackedSent; ++j)
    if (retired(j)) {
      lowest = j + 1;
      moved = true;
    }
  if (moved || uint64_t(_lowestTrackedSent) + params.maxTrackedSent < _nextTrackedSent) {
    if (_nextTrackedSent - lowest > params.maxTrackedSent) lowest = _nextTrackedSent - params.maxTrackedSent;
    _lowestTrackedSent = lowest;
    _lost.ClearBelow(lowest);
    _inFlight.ClearBelow(lowest);
  }
  std::vector<Ref<NetMessage>> due;
  position = 0;
  for (Ref<NetMessage> m = _sent.First(position); m; m = _sent.Next(position)) {
    const bool guaranteed = (m->GetFlags() & MSG_GUARANTEED) && m->_state != NetMessageAcknowledged;
    if (guaranteed) {
      // Due messages are collected and moved after the walk. Their own timeout grows with each
      // repeat, so they come up less and less often.
      if (m->_time + m->_timeout < now) due.push_back(m);
      continue;
    }
    // Other records stay for acknowledgements that may still come and for the rate span. With a
    // timeout of 400000 and a span of 1000000, a plain message is kept for 1000000 and an
    // unanswered ping for 1600000.
    uint64_t keep = m->_timeout * (m->_pingUnanswered ? 4 : 2);
    if (keep < span) keep = span;
    if (m->_time + keep < now) _sent.Remove(m->GetSerial());
  }
  for (Ref<NetMessage> &m : due) {
    _sent.Remove(m->GetSerial());
    // Ordering by pool sequence puts repeats ahead of urgent messages with a higher sequence. The
    // state is left alone, so PrepareHeader sees a repeat and keeps the serial.
    _urgent.InsertBySequence(m);
  }
  // Sent records come and go with every datagram: removed slots are
  // reused, never emptied, so a table of tombstones would make every look-up
  // of a serial not sent walk all of it. Rebuilding drops them.
  if (_sent.Tombstones() > _sent.Used() + 16) _sent.Resize(_sent.Used());
}

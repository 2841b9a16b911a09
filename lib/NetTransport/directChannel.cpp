/*
 * Passes a message straight to the partner channel inside the sender's call, with no queue or
 * network between. Send stamps the header and calls the partner's ProcessDatagram, which builds a
 * separate message from the pool and hands it to the receive callback; after that the sender's own
 * callbacks run. The lock of an end covers its link, its serial counter and the set-up of a
 * received message, and is released before the partner or a message callback is called. Both ends
 * must be connected for traffic in both directions.
 */
#include "lib/NetTransport/directChannel.hpp"

#include <cstring>
#include <mutex>

#include "lib/NetTransport/netClock.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/transportProblems.hpp"

namespace {

constexpr int DirectChannelOverflowEvent = 3;
constexpr int DirectChannelVoiceOverflowEvent = 4;

// Touches just the four bytes from offset 4; the rest of the address stays as the caller left it.
void DirectChannelWriteLocal(uint8_t address[NetAddressSize]) {
  NetDatagram::WriteU32(address + 4, DirectChannel::LocalAddressValue);
}

} // namespace

// Two ends connected to each other hold references to each other, so neither is destroyed until
// Disconnect or Close has broken the link.
DirectChannel::~DirectChannel() {
  Disconnect();
  _partner.Free();
}

uint8_t *DirectChannel::GetDistantAddress(uint8_t address[NetAddressSize]) {
  // The value itself goes into the field, as the voice layer expects it.
  DirectChannelWriteLocal(address);
  return address;
}

uint32_t DirectChannel::GetLatency(uint32_t *last, uint32_t *minimum) {
  if (last) *last = 1;
  if (minimum) *minimum = 1;
  return 1;
}

uint32_t DirectChannel::GetBandwidthInfo(NetBandwidthInfo *info) {
  if (info) *info = NetBandwidthInfo();
  return Bandwidth;
}

// Answers the current time, so the channel never looks silent.
uint64_t DirectChannel::GetLastMessageArrival() { return NetTimeUs(); }

void DirectChannel::GetQueueInfo(uint32_t &count1, uint32_t &bytes1, uint32_t &count2, uint32_t &bytes2) {
  count1 = bytes1 = count2 = bytes2 = 0;
}

// Send delivers at once, so there is never a message waiting to be prepared.
bool DirectChannel::PrepareToSend(SendCensus *) {
  std::lock_guard<CriticalSection> guard(_lock);
  _prepared.Free();
  return false;
}

uint64_t DirectChannel::StampDeparture(uint64_t) { return NetTimeUs(); }

// Serials start at 1 again with each connection. An earlier partner is replaced without being
// disconnected.
bool DirectChannel::Connect(DirectChannel *partner) {
  if (!partner) return false;
  std::lock_guard<CriticalSection> guard(_lock);
  _connected = true;
  _partner = partner;
  _nextSerial = 1;
  return true;
}

void DirectChannel::Disconnect() {
  // The partner is taken out under this end's lock and disconnected after
  // it is left, so two ends disconnecting each other at once never hold
  // both locks.
  Ref<DirectChannel> partner;
  bool wasConnected = false;
  {
    std::lock_guard<CriticalSection> guard(_lock);
    wasConnected = _connected;
    _connected = false;
    partner = std::move(_partner);
  }
  // The partner calls back into this end, which by then is no longer connected and has no partner,
  // so the recursion stops there.
  if (wasConnected && partner) partner->Disconnect();
}

bool DirectChannel::IsConnected() {
  std::lock_guard<CriticalSection> guard(_lock);
  return _connected;
}

// Synchronous: the partner's receive callback has already run on this thread when Send returns. A
// message refused as unconnected or too long gets no callback.
void DirectChannel::Send(NetMessage *message, bool) {
  if (!message) return;
  Ref<DirectChannel> partner;
  {
    std::lock_guard<CriticalSection> guard(_lock);
    if (!_connected) return;
    if (uint32_t(message->GetDataLength()) > GetMaxMessageData()) {
      NetTransport::SetNetBadEvent((message->GetFlags() & MSG_VOICE) ? DirectChannelVoiceOverflowEvent
                                                                      : DirectChannelOverflowEvent);
      return;
    }
    partner = _partner;
    if (partner) {
      const uint64_t now = NetTimeUs();
      // Numbered under the lock, so threads sending at once get different serials.
      message->SetSerial(_nextSerial++);
      message->_timeToLive = 0;
      message->_queueTime = now;
      message->_time = now;
      message->_queueLink.Free();
      message->_state = NetMessageNumbered;
      message->SetAckSerial(0);
      message->SetAckBits(0);
      message->SetControl2(0);
      // Stamped last, when the serial, acknowledgement and control fields have their final values.
      NetDatagram::StampCrc(message->GetHeader());
    }
  }
  // Holds the message through the callbacks, which may drop other references to it.
  Ref<NetMessage> keep = message;
  if (partner) {
    uint8_t sender[NetAddressSize] = {};
    sender[0] = 2;
    DirectChannelWriteLocal(sender);
    // Called outside the lock, so the partner's callback can send a reply back through this end.
    partner->ProcessDatagram(message->GetHeader(), sender);
  }
  // The callback's answer becomes the next state to report. If it returns NetMessageAcknowledged,
  // the second call follows immediately, without any acknowledgement from the partner.
  if (message->_callback && message->_notificationState == NetMessageSent)
    message->_notificationState = message->_callback(message, NetMessageSent, message->_context);
  if (message->_callback && message->_notificationState == NetMessageAcknowledged)
    message->_notificationState = message->_callback(message, NetMessageAcknowledged, message->_context);
}

void DirectChannel::ProcessDatagram(const uint8_t *datagram, const uint8_t sender[NetAddressSize]) {
  NetMessagePool *pool = GlobalMessagePool();
  const uint16_t length = NetDatagram::ReadU16(datagram + NetDatagram::LengthOffset);
  // The length comes from the datagram itself; one shorter than the header would give a negative
  // data size below.
  if (!pool || length < NetDatagram::HeaderSize) return;
  Ref<NetMessage> m;
  NetMessageCallback callback = nullptr;
  void *context = nullptr;
  {
    std::lock_guard<CriticalSection> guard(_lock);
    m = pool->NewMessage(int(length) - int(NetDatagram::HeaderSize), this);
    // With no message from the pool the datagram is dropped, and the sender is still notified as
    // if it had arrived.
    if (!m) return;
    m->SetFromDatagram(datagram);
    ChooseCallback(m->GetFlags(), callback, context);
    m->_callback = callback;
    m->_context = context;
    m->SetAddress(sender);
    m->_state = NetMessageReceived;
    m->_notificationState = NetMessageReceived;
  }
  // Internal messages are not shown to the callback.
  if (!(m->GetFlags() & MSG_INTERNAL) && callback)
    m->_notificationState = callback(m, NetMessageReceived, context);
  m->ReleaseToPool();
}

/*
 * Keeps a message's header bytes and bookkeeping together from its creation or reset, through
 * filling and ordering, to its return to the pool. Flags, serials and the control word live only
 * in the buffer, and their accessors do not test it, so IsValid must hold before they are used.
 * The length is kept both in the header and in _length, and SetData and SetDataLength change the
 * two together. Ordering takes the channel's lock, since the predecessor may be getting its serial
 * on another thread.
 */
#include "lib/NetTransport/netMessage.hpp"

#include <cstdlib>
#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "lib/NetTransport/netChannel.hpp"
#include "lib/NetTransport/netClock.hpp"
#include "lib/NetTransport/netMessagePool.hpp"

namespace {

const char *const NetMessageSource = "El/Network/netmessage";
constexpr int NetMessageOverflowLine = 209;
constexpr int NetMessageOrderLine = 311;
constexpr int NetMessageDatagramLine = 143;
// The bookkeeping of a message counted besides its buffer.
constexpr double NetMessageObjectSize = 128;

} // namespace

NetMessage::NetMessage(int bufferSize) {
  // There is always room asked for a header. If the allocation fails, the capacity becomes 0 and
  // Reset leaves the buffer alone.
  _capacity = bufferSize < int(NetDatagram::HeaderSize) ? int(NetDatagram::HeaderSize) : bufferSize;
  _header = static_cast<uint8_t *>(std::malloc(size_t(_capacity)));
  if (!_header) _capacity = 0;
  Reset();
}

NetMessage::~NetMessage() {
  Reset();
  std::free(_header);
}

double NetMessage::GetMemoryUsed() const { return double(_capacity) + NetMessageObjectSize; }

// The pool sequence and the buffer with its capacity survive a reset; dropping the two references
// may release the messages they held.
void NetMessage::Reset() {
  _state = NetMessageFree;
  _callback = nullptr;
  _context = nullptr;
  _queueLink.Free();
  _predecessor.Free();
  _channel = nullptr;
  if (_header) {
    std::memset(_header, 0, size_t(_capacity));
    NetDatagram::WriteU16(_header + NetDatagram::LengthOffset, uint16_t(NetDatagram::HeaderSize));
    SetAckSerial(1);
  }
  _length = int(NetDatagram::HeaderSize);
  _notificationState = 3;
  std::memset(_address, 0, sizeof _address);
  _pingUnanswered = 0;
  _timeout = 0;
  _timeToLive = 0;
  _time = 0;
  _queueTime = 0;
  _firstSend = 1;
  _pongSerial = 0;
  _pingArrival = 0;
}

void NetMessage::SetFromDatagram(const uint8_t *datagram) {
  if (!_header) return;
  // The length comes from the datagram itself, so that many bytes must really be there, as they
  // are once CheckReceived has answered Accepted.
  int length = NetDatagram::ReadU16(datagram + NetDatagram::LengthOffset);
  if (length > _capacity) {
    FailedAssertion(NetMessageSource, NetMessageDatagramLine, "length <= capacity");
    length = _capacity;
  }
  std::memcpy(_header, datagram, size_t(length));
  _length = length;
  _time = _queueTime = NetTimeUs();
}

// No data bytes are copied; SetData fills them separately.
void NetMessage::CopyFrom(const NetMessage &other) {
  if (&other == this || !_header || !other._header) return;
  _channel = other._channel;
  std::memcpy(_address, other._address, sizeof _address);
  _state = other._state;
  SetFlags(uint16_t(other.GetFlags() & ~MSG_NOT_COPIED_FLAGS));
  SetSerial(other.GetSerial());
  SetAckSerial(other.GetAckSerial());
  SetAckBits(other.GetAckBits());
  SetControl2(other.GetControl2());
  _time = other._time;
  _queueTime = other._queueTime;
  _timeout = other._timeout;
  _timeToLive = other._timeToLive;
  _pingUnanswered = other._pingUnanswered;
  _firstSend = other._firstSend;
  _callback = other._callback;
  _context = other._context;
  _notificationState = other._notificationState;
  _pongSerial = other._pongSerial;
  _pingArrival = other._pingArrival;
  _predecessor = other._predecessor;
  // The copy stands in no queue: sharing the other's link would make it a second way into that
  // queue's chain.
  _queueLink.Free();
}

void NetMessage::SetLengths(int length) {
  _length = length;
  // The header field has 16 bits, so it stops at 65535 while _length keeps the full value.
  NetDatagram::WriteU16(_header + NetDatagram::LengthOffset, uint16_t(length > 65535 ? 65535 : length));
}

int NetMessage::SetData(const void *data, int n) {
  if (!_header) return 0;
  if (n < 0) n = 0;
  // A capacity of 100 leaves 76 data bytes: with n = 80, 76 are copied and the header length
  // becomes 100.
  if (_capacity < n + int(NetDatagram::HeaderSize)) {
    LogReportLine("setData length %d>%d", n, GetDataCapacity());
    FailedCheck(NetMessageSource, NetMessageOverflowLine, "Message data buffer overflow");
    n = GetDataCapacity();
  }
  if (n > 0) std::memcpy(GetData(), data, size_t(n));
  SetLengths(n + int(NetDatagram::HeaderSize));
  return GetHeaderLength();
}

int NetMessage::SetDataLength(int n) {
  if (!_header) return 0;
  if (n < 0) n = 0;
  if (n > GetDataCapacity()) n = GetDataCapacity();
  SetLengths(n + int(NetDatagram::HeaderSize));
  return GetHeaderLength();
}

void NetMessage::ChangeFlags(uint16_t keep, uint16_t set) {
  // The two masks share no bit, so a caller can neither clear nor set a channel flag. With keep 0
  // and set 0x8000, flags 0x4100 become 0x8100.
  uint16_t flags = uint16_t(GetFlags() & (keep | MSG_CHANNEL_FLAGS));
  SetFlags(uint16_t(flags | (set & MSG_USER_FLAGS)));
}

bool NetMessage::SetPairFlag(bool pair) {
  if (pair && _firstSend) {
    SetFlags(uint16_t(GetFlags() | MSG_PAIR));
    return true;
  }
  SetFlags(uint16_t(GetFlags() & ~MSG_PAIR));
  return false;
}

void NetMessage::SetOrderedAfter(NetMessage *other) {
  if (!other) {
    SetFlags(uint16_t(GetFlags() & ~MSG_ORDERED));
    _predecessor.Free();
    return;
  }
  // other's header is read under its channel's lock: the channel may be
  // numbering it on the socket thread.
  Ref<NetChannel> channel = other->GetChannel();
  if (channel) channel->Lock();
  // If other is not guaranteed, this message keeps whatever order it had.
  if (other->GetFlags() & MSG_GUARANTEED) OrderAfter(other, false);
  if (channel) channel->Unlock();
}

void NetMessage::OrderAfter(NetMessage *p, bool takeUrgent) {
  SetFlags(uint16_t(GetFlags() | MSG_GUARANTEED | MSG_ORDERED | (takeUrgent ? (p->GetFlags() & MSG_URGENT) : 0)));
  // A numbered predecessor is named by its serial in control2 and need not be held. One without a
  // serial cannot be named yet, so the reference is kept instead.
  if (p->GetSerial() != MSG_SERIAL_NULL) {
    SetControl2(p->GetSerial());
    _predecessor.Free();
  } else {
    _predecessor = p;
  }
}

void NetMessage::OrderAfterLast() {
  // Under the channel lock: the channel may be numbering p meanwhile.
  Ref<NetChannel> channel = _channel;
  if (channel) channel->Lock();
  // The lookup and the reading of p's serial happen under one lock, so p cannot be numbered in
  // between. Whether this message is urgent decides which last guaranteed message is asked for.
  Ref<NetMessage> p = channel ? channel->GetLastGuaranteed((GetFlags() & MSG_URGENT) != 0) : Ref<NetMessage>();
  _predecessor = p;
  if (!p) {
    SetFlags(uint16_t(GetFlags() & ~MSG_ORDERED));
  } else {
    OrderAfter(p, true);
    if (p->GetSerial() != MSG_SERIAL_NULL && GetControl2() == MSG_SERIAL_NULL)
      FailedCheck(NetMessageSource, NetMessageOrderLine, "header->c.control2 != MSG_SERIAL_NULL");
  }
  if (channel) channel->Unlock();
}

int32_t NetMessage::SetCallback(NetMessageCallback callback, int32_t state, void *context) {
  _callback = callback;
  _context = context;
  _notificationState = callback ? state : 3;
  return _notificationState;
}

void NetMessage::GetAddress(uint8_t address[NetAddressSize]) const { std::memcpy(address, _address, sizeof _address); }

void NetMessage::SetAddress(const uint8_t address[NetAddressSize]) { std::memcpy(_address, address, sizeof _address); }

// Looks at the present state only: a message that went out and was then cancelled or expired
// answers false.
bool NetMessage::WasSent() const {
  return _state == NetMessageSent || _state == NetMessageResent || _state == NetMessageAcknowledged;
}

// The state changes before the callback runs, so the callback already sees a cancelled message.
// Its answer is stored, and an answer of 14 silences a further Cancel.
void NetMessage::Cancel() {
  _state = NetMessageCancelled;
  if (_callback && _notificationState != 14) _notificationState = _callback(this, NetMessageCancelled, _context);
}

void NetMessage::Send(bool urgent) {
  // Without a channel the call does nothing and reports nothing.
  if (_channel) _channel->Send(this, urgent);
}

void NetMessage::ReleaseToPool() {
  if (NetMessagePool *pool = GlobalMessagePool()) pool->ReleaseMessage(this);
}

#pragma once
// One datagram in memory with the bookkeeping a channel needs for it: the
// buffer holds the 24-byte header followed by the data; around it the
// message keeps its channel, address, state, times, callback and queue
// link. Messages are counted and shared between their user, the channel's
// queues and tables, and the message pool. A message has no lock: it is
// changed by one thread at a time, under the lock of whoever holds it.
#include <cstdint>

#include "Es/Types/refCount.hpp"
#include "lib/NetTransport/netDatagram.hpp"

class NetChannel;
class NetMessage;

// The states a message goes through.
enum NetMessageState : int32_t {
  NetMessageFailed = 0,
  NetMessageFree = 3,
  NetMessageReceived = 5,
  NetMessageNumbered = 8,
  NetMessageSent = 9,
  NetMessageExpired = 10,
  NetMessageResent = 11,
  NetMessageAcknowledged = 12,
  NetMessageCancelled = 13,
};

// Called with the message, the event (a state number) and the context;
// answers the next notification state.
using NetMessageCallback = int32_t (*)(NetMessage *message, int32_t event, void *context);

// The socket address of a message as the socket layer takes it: family,
// port and IPv4 address in network order, then 8 zero bytes.
constexpr int NetAddressSize = 16;

class NetMessage : public RefCountSafe {
public:
  // A buffer of at least 24 bytes; the message is reset.
  explicit NetMessage(int bufferSize);
  ~NetMessage() override;
  NetMessage(const NetMessage &) = delete;
  NetMessage &operator=(const NetMessage &) = delete;

  double GetMemoryUsed() const override;
  // False when the buffer could not be allocated.
  bool IsValid() const { return _header != nullptr; }

  // State Free, callback, links and channel cleared, the buffer zeroed and
  // an empty header (length 24, ackSerial 1), times and marks back to new.
  void Reset();

  virtual void SetChannel(NetChannel *channel) { _channel = channel; }
  // Copies the datagram's own length bytes (at most the buffer) and sets
  // the message and queue times to now.
  virtual void SetFromDatagram(const uint8_t *datagram);
  // Takes the other message's channel, address, state, header fields but
  // length and CRC (flags without 0x0030), times, marks, callback and
  // predecessor; the queue link is cleared.
  virtual void CopyFrom(const NetMessage &other);
  // Copies n data bytes (cut to the buffer with a report and an error
  // line); answers the header's length.
  virtual int SetData(const void *data, int n);
  // As SetData without copying; a length that does not fit is cut silently.
  virtual int SetDataLength(int n);
  // Keeps the channel's flags and the user flags of keep, then sets the
  // user flags of set.
  virtual void ChangeFlags(uint16_t keep, uint16_t set);
  // Sets MSG_PAIR when pair is true and the message has not been resent.
  virtual bool SetPairFlag(bool pair);
  // Orders the message after a guaranteed message (null: not ordered).
  virtual void SetOrderedAfter(NetMessage *other);
  // Orders the message after the last guaranteed message of its channel.
  virtual void OrderAfterLast();
  virtual void SetTimeToLive(uint64_t timeToLive) { _timeToLive = timeToLive; }
  // The notification state becomes state, or 3 without a callback.
  virtual int32_t SetCallback(NetMessageCallback callback, int32_t state, void *context);

  uint8_t *GetHeader() const { return _header; }
  uint16_t GetFlags() const { return NetDatagram::ReadU16(_header + NetDatagram::FlagsOffset); }
  int GetDataLength() const { return _length - int(NetDatagram::HeaderSize); }
  int GetDataCapacity() const { return _capacity - int(NetDatagram::HeaderSize); }
  uint8_t *GetData() const { return _header ? _header + NetDatagram::HeaderSize : nullptr; }
  int GetCapacity() const { return _capacity; }
  int GetLength() const { return _length; }
  void GetAddress(uint8_t address[NetAddressSize]) const;
  void SetAddress(const uint8_t address[NetAddressSize]);
  uint32_t GetSerial() const { return HeaderU32(NetDatagram::SerialOffset); }
  NetChannel *GetChannel() const { return _channel; }
  uint64_t GetTime() const { return _time; }
  uint64_t GetQueueTime() const { return _queueTime; }
  NetMessageState GetState() const { return _state; }
  void SetState(NetMessageState state) { _state = state; }
  bool WasSent() const;
  // State Cancelled; the callback hears of it unless the notification state
  // is 14, and answers the next one.
  void Cancel();
  // Hands the message back to the process-wide pool.
  void ReleaseToPool();

  // Header fields the channel fills.
  void SetSerial(uint32_t serial) { SetHeaderU32(NetDatagram::SerialOffset, serial); }
  uint32_t GetAckSerial() const { return HeaderU32(NetDatagram::AckSerialOffset); }
  void SetAckSerial(uint32_t serial) { SetHeaderU32(NetDatagram::AckSerialOffset, serial); }
  uint32_t GetAckBits() const { return HeaderU32(NetDatagram::AckBitsOffset); }
  void SetAckBits(uint32_t bits) { SetHeaderU32(NetDatagram::AckBitsOffset, bits); }
  uint32_t GetControl2() const { return HeaderU32(NetDatagram::Control2Offset); }
  void SetControl2(uint32_t value) { SetHeaderU32(NetDatagram::Control2Offset, value); }
  uint16_t GetHeaderLength() const { return NetDatagram::ReadU16(_header + NetDatagram::LengthOffset); }

  int32_t GetNotificationState() const { return _notificationState; }
  uint8_t GetFirstSendMark() const { return _firstSend; }
  void SetFirstSendMark(uint8_t mark) { _firstSend = mark; }
  NetMessage *GetPredecessor() const { return _predecessor; }
  uint32_t GetPoolSequence() const { return _poolSequence; }
  uint64_t GetTimeToLive() const { return _timeToLive; }

  // Hands the message to its channel's queues.
  virtual void Send(bool urgent);

private:
  friend class NetMessagePool;
  friend class NetChannelBasic;
  friend class DirectChannel;
  friend class NetMessageQueue;

  uint32_t HeaderU32(size_t offset) const { return NetDatagram::ReadU32(_header + offset); }
  void SetHeaderU32(size_t offset, uint32_t v) { NetDatagram::WriteU32(_header + offset, v); }
  void SetFlags(uint16_t flags) { NetDatagram::WriteU16(_header + NetDatagram::FlagsOffset, flags); }
  void SetLengths(int length);
  // Orders the message after p (a guaranteed message or null).
  void OrderAfter(NetMessage *p, bool takeUrgent);

  NetChannel *_channel = nullptr;
  uint8_t _address[NetAddressSize] = {};
  NetMessageState _state = NetMessageFree;
  uint8_t *_header = nullptr;
  int _capacity = 0;
  int _length = 0;
  uint64_t _time = 0;
  uint64_t _queueTime = 0;
  uint64_t _timeout = 0;
  uint64_t _timeToLive = 0;
  uint8_t _pingUnanswered = 0;
  uint8_t _firstSend = 1;
  NetMessageCallback _callback = nullptr;
  void *_context = nullptr;
  int32_t _notificationState = 3;
  uint32_t _pongSerial = 0;
  uint64_t _pingArrival = 0;
  Ref<NetMessage> _predecessor;
  uint32_t _poolSequence = 0;
  Ref<NetMessage> _queueLink;
};

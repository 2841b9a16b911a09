#pragma once
// A channel is one end of a conversation between a local peer and one
// distant address. NetChannel is the interface every channel has (the
// lock, the receive callbacks and the message prepared for the next send);
// NetChannelBasic implements it over a UDP peer: it numbers every outgoing
// datagram, acknowledges the incoming serials in every outgoing header,
// resends guaranteed messages until they are acknowledged, delivers
// guaranteed messages in their declared order, answers pings, measures the
// latency and paces its sending to an estimated bandwidth.
//
// A channel never sends by itself: the peer's socket thread counts the
// queues of all its channels (CountQueued), asks them in turn for a message
// (PrepareToSend), stamps it (StampDeparture), sends the prepared bytes and
// calls AfterSend; every datagram received from the channel's distant
// address goes to ProcessDatagram. Message callbacks always run with the
// channel lock released, while the channel holds a count on itself.
// Channels are heap objects shared through Ref.
#include <cstddef>
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Containers/bitMask.hpp"
#include "Es/Threads/multisync.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/NetTransport/netMessage.hpp"
#include "lib/NetTransport/refHashTable.hpp"

class NetPeer;

// The process-wide tuning of every channel: 49 32-bit words.
struct NetChannelParams {
  struct Limit {
    float factor;
    float add;
  };
  float winsockVersion = 1.1f;
  uint32_t receiveBufferSize = 65535;
  uint32_t maxPacketSize = 1490;
  uint32_t dropTimeoutSec = 90;
  uint32_t timeoutLatencyFactor = 3;
  uint32_t timeoutBase = 400000;
  uint8_t ackRepeat = 2;
  uint8_t ackRepeatPad[3] = {};
  uint32_t initialBandwidth = 4000;
  uint32_t minBandwidth = 600;
  uint32_t maxBandwidth = 2000000;
  uint32_t minSendRate = 400;
  uint32_t latencyUnset = 0;
  uint32_t minLatencyPeriod = 6000000;
  float minLatencyDriftFactor = 1.04f;
  float minLatencyDriftAdd = 1000.0f;
  float goodBandwidthDecay = 0.98f;
  uint32_t sendRateSpan = 3000000;
  uint32_t ackRateSpan = 3000000;
  uint32_t receiveWindow = 65536;
  float lossLatencyFactor = 2.5f;
  float lossLatencyAdd = 150000.0f;
  uint32_t maxTrackedSent = 400;
  uint32_t minLossSample = 15;
  float lossLimit[4] = {0.15f, 0.10f, 0.05f, 0.02f};
  Limit latencyLimit[4] = {{2.2f, 30000.0f}, {1.8f, 20000.0f}, {1.4f, 10000.0f}, {1.1f, 3000.0f}};
  float bandwidthCapFactor = 1.4f;
  float bandwidthLossFactor = 1.2f;
  // By step index -2 .. 3.
  Limit bandwidthStep[6] = {{0.9f, 20.0f}, {0.98f, 10.0f}, {1.0f, 0.0f}, {1.02f, 20.0f}, {1.1f, 40.0f}, {1.3f, 50.0f}};
};
static_assert(sizeof(NetChannelParams) == 49 * 4, "the tuning block is 49 words");

// The block every channel reads.
const NetChannelParams &GetNetChannelParams();
// Replaces the block as a whole.
void SetNetChannelParams(const NetChannelParams &params);

// The queues of all channels of a peer, counted before each send.
struct SendCensus {
  // Fields are read only when size is at least MinSize.
  static constexpr uint32_t MinSize = 24;
  uint32_t size = MinSize;
  uint32_t channels = 0;
  uint32_t channelsWithUrgent = 0;
  uint32_t urgentMessages = 0;
  uint32_t channelsWithGuaranteed = 0;
  uint32_t guaranteedMessages = 0;
};

struct NetResendInfo {
  // Guaranteed messages of the sent table not yet acknowledged.
  uint32_t unacknowledged = 0;
  uint32_t meanAge = 0;
  uint32_t maxAge = 0;
  // Next tracked sent serial minus the lowest one.
  uint32_t trackedSpan = 0;
  uint32_t lost = 0;
};

struct NetBandwidthInfo {
  uint32_t ackRate = 0;
  uint32_t goodAckBandwidth = 0;
  uint32_t sentRate = 0;
  uint32_t peerRate = 0;
  uint32_t incomingRate = 0;
  uint32_t stepIndex = 0;
  uint32_t lossClass = 0;
  uint32_t latencyClass = 0;
};

// A receive callback for the messages whose flags AND mask equal value.
struct NetReceiveCallbackRecord {
  uint16_t mask = 0;
  uint16_t value = 0;
  NetMessageCallback callback = nullptr;
  void *context = nullptr;
};

class NetChannel : public RefCountSafe {
public:
  // A text of GetStateText fits this many bytes.
  static constexpr size_t StateTextSize = 512;

  NetChannel() = default;
  ~NetChannel() override;
  NetChannel(const NetChannel &) = delete;
  NetChannel &operator=(const NetChannel &) = delete;

  // 0 when already open or without a peer, 2 when the peer refuses the
  // address, 1 when open.
  virtual int Init(NetPeer *peer, const uint8_t address[NetAddressSize]) = 0;
  // 0 when not open, 1 when the peer takes the new address, 2 when not.
  virtual int ChangeAddress(const uint8_t address[NetAddressSize]) = 0;
  virtual uint32_t GetMaxMessageData();
  virtual uint8_t *GetDistantAddress(uint8_t address[NetAddressSize]) = 0;
  // Writes the channel's state into buffer (cut to size bytes).
  virtual char *GetStateText(char *buffer, size_t size);
  virtual bool IsBroadcast() { return false; }
  virtual void SetParams(const NetChannelParams &) {}
  // The smoothed latency; the last and the least sample through the
  // pointers given.
  virtual uint32_t GetLatency(uint32_t *last, uint32_t *minimum) = 0;
  // The bandwidth limit in bytes per second.
  virtual uint32_t GetBandwidthInfo(NetBandwidthInfo *info) = 0;
  virtual bool GetResendInfo(NetResendInfo &) { return false; }
  virtual uint64_t GetLastMessageArrival() = 0;
  // Counts and bytes of the non-guaranteed queue (1), and of the urgent and
  // guaranteed queues together (2).
  virtual void GetQueueInfo(uint32_t &count1, uint32_t &bytes1, uint32_t &count2, uint32_t &bytes2) = 0;
  // One received datagram: its header's length bytes.
  virtual void ProcessDatagram(const uint8_t *datagram, const uint8_t sender[NetAddressSize]) = 0;
  virtual void SetReceiveCallback(NetMessageCallback callback, void *context);
  virtual void CountSentBytes(uint32_t) {}
  // Replaces a record of the same mask and value.
  virtual void AddReceiveCallback(const NetReceiveCallbackRecord &record);
  virtual bool RemoveReceiveCallback(const NetReceiveCallbackRecord &record);
  virtual void Send(NetMessage *message, bool urgent) = 0;
  virtual Ref<NetMessage> GetLastGuaranteed(bool urgent) = 0;
  virtual void CountQueued(SendCensus *census) = 0;
  virtual bool PrepareToSend(SendCensus *census) = 0;
  // The departure time; previous is the first departure of the burst (0
  // for the first datagram after a wait).
  virtual uint64_t StampDeparture(uint64_t previous) = 0;
  virtual void AfterSend() = 0;
  virtual uint64_t GetDepartureTime(uint32_t serial) = 0;
  virtual void CancelAllMessages() = 0;
  // 0 means now.
  virtual void KeepAlive(uint64_t time) = 0;
  virtual bool IsTimedOut() = 0;
  virtual void Tick() = 0;
  virtual void Close() = 0;

  // The message chosen for the next send.
  Ref<NetMessage> GetPrepared() const { return _prepared; }
  // The channel lock (re-entrant), for reading the header of a message the
  // channel may be numbering.
  void Lock() { _lock.Lock(); }
  void Unlock() { _lock.Unlock(); }

protected:
  // The callback and context of a received message of these flags: the
  // first record that matches, else the default ones. Under the lock.
  void ChooseCallback(uint16_t flags, NetMessageCallback &callback, void *&context) const;

  CriticalSection _lock;
  NetMessageCallback _defaultCallback = nullptr;
  void *_defaultContext = nullptr;
  AutoArray<NetReceiveCallbackRecord> _records;
  Ref<NetMessage> _prepared;
};

// Sent messages by serial; waiting messages by the serial they wait for.
struct NetMessageBySerial {
  static uint64_t KeyOf(const NetMessage *m) { return m->GetSerial(); }
};
struct NetMessageByPredecessor {
  static uint64_t KeyOf(const NetMessage *m) { return m->GetControl2(); }
};

// A set of serials in a bit mask: serials keep their unsigned order (the
// mask's signed numbers are offset by 2^31); the last 32 serials below
// 2^32 cannot be held.
class NetSerialMask {
public:
  static constexpr uint32_t None = 0xFFFFFFFFu;
  // Serials from here on cannot be held.
  static constexpr uint32_t Limit = 0xFFFFFFE0u;

  void Set(uint32_t serial) { _bits.Set(Bit(serial)); }
  void Reset(uint32_t serial) { _bits.Reset(Bit(serial)); }
  bool Get(uint32_t serial) const { return _bits.Get(Bit(serial)); }
  int CountSet() const { return _bits.CountSet(); }
  // None when empty.
  uint32_t FirstSet() const { return Serial(_bits.FirstSet()); }
  uint32_t LastSet() const { return Serial(_bits.LastSet()); }
  uint32_t NextSet(uint32_t serial) const { return Serial(_bits.NextSet(Bit(serial))); }
  // Clears every serial below limit and shrinks the words to those left.
  void ClearBelow(uint32_t limit);
  void Clear() { _bits.Clear(); }
  int WordCount() const { return _bits.WordCount(); }

private:
  static int32_t Bit(uint32_t serial) { return int32_t(serial ^ 0x80000000u); }
  static uint32_t Serial(int32_t bit) { return bit == BitMask::NoNumber ? None : uint32_t(bit) ^ 0x80000000u; }

  BitMaskMTS _bits;
};

// A singly linked queue of messages through their queue links.
class NetMessageQueue {
public:
  NetMessageQueue() = default;
  ~NetMessageQueue() { Clear(); }
  NetMessageQueue(const NetMessageQueue &) = delete;
  NetMessageQueue &operator=(const NetMessageQueue &) = delete;

  NetMessage *Head() const { return _head; }
  bool Empty() const { return !_head; }
  uint32_t Count() const { return _count; }
  void Append(NetMessage *message);
  // Before the first message of a larger pool sequence number.
  void InsertBySequence(NetMessage *message);
  Ref<NetMessage> PopHead();
  // Unlinks the message (found by identity); false when not queued.
  bool Remove(NetMessage *message);
  // Unlinks every message one by one (no recursion over the links).
  void Clear();
  // Moves every message to the end of the other queue.
  void MoveTo(NetMessageQueue &other);

private:
  Ref<NetMessage> _head;
  NetMessage *_tail = nullptr;
  uint32_t _count = 0;
};

struct NetChannelBasicTestAccess;

class NetChannelBasic : public NetChannel {
public:
  // Slots of the receive rings.
  static constexpr uint32_t RingSize = 1024;
  // Entries of the re-acknowledgement ring (one stays free).
  static constexpr uint32_t ReackSize = 8;
  static constexpr uint32_t SentHistorySize = 128;
  static constexpr uint32_t AckHistorySize = 32;

  explicit NetChannelBasic(bool broadcast = false);
  ~NetChannelBasic() override;

  double GetMemoryUsed() const override;
  int Init(NetPeer *peer, const uint8_t address[NetAddressSize]) override;
  int ChangeAddress(const uint8_t address[NetAddressSize]) override;
  uint32_t GetMaxMessageData() override;
  uint8_t *GetDistantAddress(uint8_t address[NetAddressSize]) override;
  char *GetStateText(char *buffer, size_t size) override;
  bool IsBroadcast() override { return _broadcast; }
  void SetParams(const NetChannelParams &params) override { SetNetChannelParams(params); }
  uint32_t GetLatency(uint32_t *last, uint32_t *minimum) override;
  uint32_t GetBandwidthInfo(NetBandwidthInfo *info) override;
  bool GetResendInfo(NetResendInfo &info) override;
  uint64_t GetLastMessageArrival() override;
  void GetQueueInfo(uint32_t &count1, uint32_t &bytes1, uint32_t &count2, uint32_t &bytes2) override;
  void ProcessDatagram(const uint8_t *datagram, const uint8_t sender[NetAddressSize]) override;
  void CountSentBytes(uint32_t bytes) override;
  void Send(NetMessage *message, bool urgent) override;
  Ref<NetMessage> GetLastGuaranteed(bool urgent) override;
  void CountQueued(SendCensus *census) override;
  bool PrepareToSend(SendCensus *census) override;
  uint64_t StampDeparture(uint64_t previous) override;
  void AfterSend() override;
  uint64_t GetDepartureTime(uint32_t serial) override;
  void CancelAllMessages() override;
  void KeepAlive(uint64_t time) override;
  bool IsTimedOut() override;
  void Tick() override;
  void Close() override;

  // Adds a sent datagram's bytes to the sent history at time t.
  virtual void AddSentBytes(uint32_t bytes, uint64_t time);

  bool IsOpen() const { return _open != 0; }
  // Datagrams whose numbers no sender of this transport writes (a serial
  // of 0 or one of the last 32 below 2^32, an order predecessor not below
  // the serial, an acknowledgement payload that claims more than it holds).
  uint32_t GetBadDatagrams() const { return _badDatagrams; }

private:
  friend struct NetChannelBasicTestAccess;

  struct HistoryEntry {
    uint64_t time;
    uint64_t bytes;
  };

  // The receive-ring slot of a serial between inputMin and inputMax.
  uint32_t SlotOf(uint32_t serial) const { return (_ringPosition - (_inputMax - serial)) % RingSize; }
  bool HasSlot(uint32_t serial) const { return serial >= _inputMin && serial <= _inputMax; }
  bool IsReceived(uint32_t serial) const { return serial < _lowestReceived || _received.Get(serial); }
  bool IsDelivered(uint32_t serial) const { return serial < _lowestReceived || _delivered.Get(serial); }
  // The oldest serial whose counter still asks to be carried (1..254), or
  // inputMax when none does.
  uint32_t OldestUnrepeated() const;
  // Sets the counter of a serial's slot, keeping the scan's hint.
  void SetCounter(uint32_t slot, uint32_t serial, uint8_t value);

  // Calls the message's callback with the lock released (taken once by
  // the caller) and stores the notification state it answers.
  void Notify(NetMessage *message, int32_t event);
  void PrepareHeader(NetMessage *message);
  void DropExpired(uint64_t now);
  void RearmDuplicate(uint32_t serial, const NetMessage *message);
  void Sequence(NetMessage *message);
  void RaiseLowestReceived(uint32_t limit);
  void Acknowledge(NetMessage *message);
  void AcknowledgeSerial(uint32_t serial);
  // Delivers the message and everything that waited for it; entered with
  // the lock taken once, leaves it released. Messages below the tracked
  // window are delivered only when stale (their wait ended by the window).
  void DeliverInOrder(NetMessage *message, bool stale = false);
  // Delivers the chains parked for predecessors that no longer count as
  // tracked; entered and left with the lock taken once.
  void DeliverStaleWaiting();
  void AnswerPing(const NetMessage *ping);
  void KeepAliveStep(uint64_t time);
  void MarkAckCarrier(NetMessage *message);
  void ResendCheck(uint64_t now);

  // Flow control.
  void ResetFlowControl(uint64_t now);
  void LatencySample(const NetMessage *pong);
  void PeerReportedRate(uint32_t rate, bool fromHeader);
  void PairSample(const NetMessage *message);
  // The measured incoming rate; the pair sums start again.
  uint32_t TakeBandwidthReport();
  void AddAckHistory(uint32_t bytes, uint64_t time);
  // Bytes per second over the span up to time (0: now).
  double SentRate(uint32_t span, uint64_t time) const;
  // Bytes per second acknowledged over the span.
  double AckRate(uint32_t span) const;
  void UpdateLossClass();
  void DrainCredit(uint64_t time);
  bool CanSend();
  void BandwidthStep(uint64_t now);
  // The resend time-out and the ping interval of the smoothed latency.
  void DeriveTimeouts();

  NetPeer *_peer = nullptr;
  uint8_t _broadcast = 0;
  uint8_t _open = 0;
  uint8_t _address[NetAddressSize] = {};
  uint32_t _resendTimeout = 1000000;
  uint32_t _nextSerial = 1;
  uint32_t _lastSentSerial = 0xFFFFFFFFu;
  NetMessageQueue _urgent;
  NetMessageQueue _guaranteed;
  NetMessageQueue _nonGuaranteed;
  Ref<NetMessage> _lastGuaranteedUrgent;
  Ref<NetMessage> _lastGuaranteedNormal;
  NetSerialMask _inFlight;
  NetSerialMask _lost;
  uint32_t _lowestTrackedSent = 0;
  uint32_t _nextTrackedSent = 0;
  RefHashTable<NetMessage, NetMessageBySerial> _sent{80, 0.75f};
  RefHashTable<NetMessage, NetMessageByPredecessor> _waiting{5, 0.5f};
  uint8_t _ackCounters[RingSize];
  uint32_t _arrivals[RingSize] = {};
  uint32_t _ringPosition = 1;
  uint32_t _inputMax = 1;
  uint32_t _inputMin = 1;
  // A serial at or below the oldest whose counter is in 1..254.
  mutable uint32_t _repeatHint = 1;
  uint32_t _reack[ReackSize] = {};
  uint32_t _reackRead = 0;
  uint32_t _reackWrite = 0;
  NetSerialMask _received;
  NetSerialMask _delivered;
  uint32_t _lowestReceived = 1;
  uint8_t _starvation = 0;
  uint32_t _recentVIMs = 0;
  uint32_t _tallyMessages = 0;
  uint32_t _tallyBytes = 0;
  uint64_t _lastMsgArrival = 0;
  uint64_t _lastMsgDeparture = 0;
  uint64_t _lastPingArrival = 0;
  uint64_t _lastPingDeparture = 0;
  uint64_t _lastPair = 0;
  uint64_t _lastResendCheck = 0;
  uint32_t _pingInterval = 1000000;
  uint32_t _badDatagrams = 0;

  // Flow-control state.
  uint32_t _latency = 0;
  uint32_t _actLatency = 0;
  uint32_t _minLatency = 800000;
  uint64_t _minLatencyTime = 0;
  uint32_t _goodAckBandwidth = 4000;
  uint32_t _bandwidth = 4000;
  uint32_t _peerRate = 0;
  int32_t _latencyClass = 2;
  int32_t _lossClass = 2;
  int32_t _stepIndex = 3;
  uint32_t _pairInterval = 0;
  uint32_t _pairBytes = 0;
  uint32_t _incomingRate = 0;
  HistoryEntry _sentHistory[SentHistorySize] = {};
  uint32_t _sentNewest = 0;
  HistoryEntry _ackHistory[AckHistorySize] = {};
  uint32_t _ackNewest = 0;
  float _credit = 0;
  uint64_t _creditTime = 0;
  uint64_t _lastAdjustment = 0;
  uint64_t _nextReport = 0;
};

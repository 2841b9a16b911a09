#pragma once
// A channel that lives entirely in one process: a message sent on it is
// handed at once, as a received message, to its partner. The voice system
// links its local client and server with a pair of these, so one channel
// interface serves a local and a distant partner.
#include <cstdint>

#include "lib/NetTransport/netChannel.hpp"

class DirectChannel : public NetChannel {
public:
  // The bandwidth a direct channel answers (bytes per second).
  static constexpr uint32_t Bandwidth = 10000000;
  // The IPv4 field of every address it writes.
  static constexpr uint32_t LocalAddressValue = 0x7F000001u;

  DirectChannel() = default;
  ~DirectChannel() override;

  int Init(NetPeer *, const uint8_t *) override { return 0; }
  int ChangeAddress(const uint8_t *) override { return 1; }
  uint8_t *GetDistantAddress(uint8_t address[NetAddressSize]) override;
  uint32_t GetLatency(uint32_t *last, uint32_t *minimum) override;
  uint32_t GetBandwidthInfo(NetBandwidthInfo *info) override;
  uint64_t GetLastMessageArrival() override;
  void GetQueueInfo(uint32_t &count1, uint32_t &bytes1, uint32_t &count2, uint32_t &bytes2) override;
  void ProcessDatagram(const uint8_t *datagram, const uint8_t sender[NetAddressSize]) override;
  void Send(NetMessage *message, bool urgent) override;
  Ref<NetMessage> GetLastGuaranteed(bool) override { return nullptr; }
  void CountQueued(SendCensus *) override {}
  bool PrepareToSend(SendCensus *) override;
  uint64_t StampDeparture(uint64_t) override;
  void AfterSend() override {}
  uint64_t GetDepartureTime(uint32_t) override { return 0; }
  void CancelAllMessages() override {}
  void KeepAlive(uint64_t) override {}
  bool IsTimedOut() override { return false; }
  void Tick() override {}
  void Close() override { Disconnect(); }

  // Sends go to the partner from now on (one way: each end of a pair is
  // connected to the other). False for a null partner.
  bool Connect(DirectChannel *partner);
  // Disconnects this end and its partner; neither holds the other after.
  void Disconnect();
  bool IsConnected();

private:
  bool _connected = false;
  Ref<DirectChannel> _partner;
  uint32_t _nextSerial = 1;
};

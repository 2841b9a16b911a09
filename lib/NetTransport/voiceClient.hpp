#pragma once
// The voice endpoint of the local player: the replayers of the players it
// hears and the recorder of the local player; the control messages it
// receives from the voice server on its channel and answers; the queues of
// recorded packets and outgoing control messages, which the idle callback of
// its peer-to-peer channel sends; beeps played locally; and the traffic
// statistics. Lock order: peerLock, then mainLock, then queueLock; the
// replayer map's and the replayers' locks innermost.
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "Es/Threads/multisync.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/NetTransport/netChannel.hpp"
#include "lib/NetTransport/peerToPeer.hpp"
#include "lib/NetTransport/playerRefMap.hpp"
#include "lib/NetTransport/voiceForms.hpp"
#include "lib/NetTransport/voiceRecorder.hpp"
#include "lib/NetTransport/voiceReplayer.hpp"

class VoNSystem;

// Whom the local player's voice goes to (24 bytes).
struct VoNTarget {
  uint8_t address[NetAddressSize] = {};
  uint32_t playerId = 0;
  uint8_t channel = 0;
  uint8_t reserved[3] = {};
};
static_assert(sizeof(VoNTarget) == 24);

// One queued voice packet.
struct VoNSendQueueElement {
  std::vector<uint8_t> data;
  bool throughServer = false;
  int32_t headerLength = 0;
  std::vector<VoNTarget> targets;
};
using VoNSendQueue = std::vector<VoNSendQueueElement>;

// One queued control message.
struct VoNQueuedControl {
  uint32_t target = 0;
  uint8_t type = 0;
  std::vector<uint8_t> data;
  bool guaranteed = false;
};

// Traffic counters: count and bytes with overhead.
struct VoNTraffic {
  uint32_t count = 0;
  uint32_t bytes = 0;
};

class VoNClient : public RefCountSafe {
public:
  // The id of the hosting machine's player, and the local id until the
  // network manager sets another.
  static constexpr uint32_t HostPlayerId = 2;
  // A control message sent to this target goes on the client's own channel.
  static constexpr uint32_t ServerTarget = 1;
  // Bytes a datagram and a message add to their lengths in the statistics.
  static constexpr uint32_t DatagramOverhead = 28;
  static constexpr uint32_t MessageOverhead = 52;
  // Longest queued voice packet, most targets of one.
  static constexpr size_t MaxQueuedPacket = 1490;
  static constexpr size_t MaxQueuedTargets = 255;

  VoNClient(VoNSystem *system, bool isHost);
  // Reports a peer channel still held elsewhere; never frees it for them.
  ~VoNClient() override;
  VoNClient(const VoNClient &) = delete;
  VoNClient &operator=(const VoNClient &) = delete;

  // Channels and flags.
  // The channel to the voice server (none unlinks); the client's receive
  // callback moves from the old channel to the new one.
  virtual void SetChannel(NetChannel *channel);
  Ref<NetChannel> GetChannel();
  // The raw datagram endpoint and the hook offered every datagram first.
  using RawHook = bool (*)(const uint8_t *data, int length, const uint8_t source[NetAddressSize]);
  void SetPeerChannel(NetPeerToPeerChannel *channel, RawHook hook);
  Ref<NetPeerToPeerChannel> GetPeerChannel();
  void SetRecorder(VoNRecorder *recorder);
  Ref<VoNRecorder> GetRecorder();
  void SetChannelByte(uint8_t channel);
  uint8_t GetChannelByte() const { return _channelByte.load(); }
  void SetTransmitting(bool on) { _transmitting = on; }
  bool IsTransmitting() const { return _transmitting.load(); }
  // Kept while transmitting, emptied otherwise.
  void SetTargets(const VoNTarget *targets, int32_t count);
  std::vector<VoNTarget> GetTargets();
  void SetRecording(bool on);
  bool IsSpeaking();

  // Replayers.
  Ref<VoNReplayer> GetReplayer(uint32_t playerId);
  void MutePlayer(uint32_t playerId);
  void UnmutePlayer(uint32_t playerId);
  float GetPlayerLevel(uint32_t playerId);
  // A talker's parameter block: restarts an existing replayer, or makes one
  // with a codec built from the block and switches its playback on.
  void OnCodecParams(uint32_t talker, std::span<const uint8_t> params);
  void RemoveReplayer(uint32_t playerId);

  // Sending.
  // On the local server's channel to the target when hosting and the target
  // is not 1, else on the channel to the server; nothing without a channel.
  void SendControl(uint32_t target, uint8_t type, const void *data, int32_t length, bool guaranteed);
  void SendConnectivity(std::span<const int32_t> peers);
  // False (nothing queued) for a packet longer than 1490 bytes or more than
  // 255 targets.
  virtual bool QueueVoice(const uint8_t *data, int32_t length, int32_t headerLength, const VoNTarget *targets,
                  int32_t count, bool throughServer);
  void QueueControl(uint32_t target, uint8_t type, const void *data, int32_t length, bool guaranteed);
  // Sends the filled voice queue (new packets go to the other one while it
  // is sent), then the control queue.
  void FlushQueues();
  // Runs while peerLock is held (the recorder's hand-over of a packet).
  CriticalSection &PeerLock() { return _peerLock; }

  // The receive callback of the channel to the server; answers 14.
  static int32_t OnControlMessage(NetMessage *message, int32_t event, void *client);
  // Under mainLock: a count of 0 or more first drops the queued messages.
  void QueueCliques(NetMessage *message);
  size_t QueuedCliqueMessages();
  const std::vector<std::vector<int32_t>> &GetCliques() const { return _cliques.Cliques(); }

  // The peer-to-peer side.
  // A received datagram (directly or tunnelled): counted and dropped.
  void PeerToPeerReceive(const uint8_t *data, int32_t length, const uint8_t source[NetAddressSize]);
  void PeerTick() {}
  // Sends nothing.
  void SendVoice(const VoNSendQueueElement &) {}
  // Applies the queued clique messages.
  void UpdatePeers(const VoNTarget *peers, int32_t count);
  bool IsTopologyChanged() const { return _topologyChanged.load(); }

  // A beep of frequency Hz for seconds, played locally as the player's voice
  // (a Speex replayer is made when the player has none).
  void VoNSay(uint32_t playerId, uint8_t channel, float frequency, double seconds);
  void EncodeBeep(uint32_t playerId, uint8_t channel, float frequency, double seconds, VoNReplayer *replayer);

  // Statistics.
  void ResetStatistics();
  // One more of each, and bytes + 28.
  void CountVoiceReceived(uint32_t bytes);
  void CountControlReceived(uint32_t bytes);
  void CountVoiceSent(uint32_t bytes);
  void CountControlSent(uint32_t bytes);
  VoNTraffic VoiceReceived();
  VoNTraffic ControlReceived();
  VoNTraffic VoiceSent();
  VoNTraffic ControlSent();

  uint32_t GetMyId() const { return _myId; }
  void SetMyId(uint32_t id) { _myId = id; }
  bool IsHost() const { return _isHost; }
  VoNSystem *GetSystem() const { return _system; }

protected:
  // The channel a control message to the target goes on.
  Ref<NetChannel> ControlChannel(uint32_t target);
  // Sends bytes on channel as a voice message with flags.
  bool SendBytes(NetChannel *channel, const uint8_t *data, int32_t length, uint16_t flags);
  void HandleControl(NetMessage *message, std::span<const uint8_t> bytes);
  static void PeerReceiveTrampoline(const uint8_t *data, int length, const uint8_t sender[NetAddressSize],
                                    uintptr_t client);
  static void PeerIdleTrampoline(uintptr_t client);

  CriticalSection _mainLock;
  VoNSystem *_system;
  bool _isHost;
  // Guards serverChannel alone, so the recorder's service call can read it
  // while another thread holds mainLock and waits for the service to end.
  CriticalSection _channelLock;
  Ref<NetChannel> _serverChannel;
  PlayerRefMap<VoNReplayer> _replayers;
  Ref<VoNRecorder> _recorder;
  Ref<NetPeerToPeerChannel> _peerChannel;
  RawHook _rawHook = nullptr;

  CriticalSection _peerLock;
  std::vector<VoNTarget> _targets;
  std::atomic<bool> _topologyChanged{false};
  std::vector<Ref<NetMessage>> _cliqueMessages;
  VoNCliqueList _cliques;

  CriticalSection _byteLock;
  // Read by the recorder without a lock.
  std::atomic<uint8_t> _channelByte{0};
  std::atomic<bool> _transmitting{false};

  CriticalSection _queueLock;
  VoNSendQueue _voiceQueues[2];
  int32_t _queueIndex = 0;
  std::vector<VoNQueuedControl> _controlQueue;

  CriticalSection _statsLock;
  VoNTraffic _voiceReceived, _controlReceived, _voiceSent, _controlSent;
  uint32_t _myId = HostPlayerId;
};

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
#include <string>
#include <vector>

#include "Es/Threads/multisync.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/NetTransport/netChannel.hpp"
#include "lib/NetTransport/peerToPeer.hpp"
#include "lib/NetTransport/playerRefMap.hpp"
#include "lib/NetTransport/transportProblems.hpp"
#include "lib/NetTransport/voiceForms.hpp"
#include "lib/NetTransport/voiceRecorder.hpp"
#include "lib/NetTransport/voiceReplayer.hpp"

class QOStream;
class VoNSystem;

// Whom the local player's voice goes to (24 bytes).
struct VoNTarget {
  uint8_t address[NetAddressSize] = {};
  uint32_t playerId = 0;
  uint8_t channel = 0;
  uint8_t reserved[3] = {};
};
static_assert(sizeof(VoNTarget) == 24);

// One peer of the local player and how it is reached (the peers array is
// sorted by player id).
struct VoNPeer {
  uint8_t address[NetAddressSize] = {};
  uint32_t playerId = 0;
  // Given with the peer list; kept, not interpreted.
  uint8_t serverByte = 0;
  // The peer answered a probe: datagrams go to it directly.
  bool reached = false;
  bool wasReached = false;
  // Probes and keep-alives to this peer are allowed.
  bool probeEnabled = false;
  // Probe back-off, 0..20; 20 once the direct link is established.
  int32_t exponent = 0;
  uint32_t keepAlivesReceived = 0;
  uint32_t voiceReceived = 0;
  uint32_t badReceived = 0;
  uint32_t voiceSent = 0;
  // Microseconds of the transport clock: last probe or keep-alive sent,
  // last special packet received (also the loss-report deadline).
  uint64_t lastSend = 0;
  uint64_t lastReceive = 0;
  // The peer sent us a probe (it can reach us).
  bool probedUs = false;
};
static_assert(sizeof(VoNPeer) == 72);

// An EnablePeer for a player not yet in the peer list.
struct VoNPendingEnable {
  uint32_t playerId = 0;
  bool flag = false;
  uint32_t tickMs = 0;
};

// A port change seen on a peer (the port in network order).
struct VoNPortChange {
  uint32_t playerId = 0;
  uint16_t port = 0;
};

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

// The four traffic counter pairs of a voice endpoint, each count with its
// bytes and overhead, under one lock of their own.
class VoNTrafficCounters {
public:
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

private:
  void Count(VoNTraffic &traffic, uint32_t bytes);
  VoNTraffic Read(const VoNTraffic &traffic);

  CriticalSection _statsLock;
  VoNTraffic _voiceReceived, _controlReceived, _voiceSent, _controlSent;
};
// Sends bytes on channel as a message of the global pool with these flags;
// false without channel or pool.
bool SendVoNBytes(NetChannel *channel, const uint8_t *data, int32_t length, uint16_t flags);

class VoNClient : public RefCountSafe, public VoNTrafficCounters {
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
  // Probe back-off: the longest interval, and the exponent of an
  // established link.
  static constexpr uint64_t MaxProbeIntervalUs = 20000000;
  static constexpr int32_t LinkedExponent = 20;
  // A peer that probed us and is silent this long is reported lost, and
  // again this much later while still silent.
  static constexpr uint64_t PeerLostAfterUs = 120000000;
  static constexpr uint64_t PeerLostRepeatUs = 1800000000;
  // PeerTick runs at most once in this time (for the whole process).
  static constexpr uint64_t PeerTickPeriodUs = 20000;
  // A pending enable is dropped when this old.
  static constexpr uint32_t PendingEnableMs = 30000;

  // Whether the peer's probe or keep-alive is due at now.
  static bool PeerTimerDue(const VoNPeer &peer, uint64_t now);
  // A received datagram (directly or tunnelled): special packets update
  // the sender's record; voice is played when it lists this client (or has
  // no list), forwarded to the listed players, or passed to the host.
  // Datagrams of a sender without peer record are counted and dropped.
  void PeerToPeerReceive(const uint8_t *data, int32_t length, const uint8_t source[NetAddressSize]);
  // Pending enables, then (at most once per 20 ms) lost-peer reports,
  // keep-alives and probes.
  void PeerTick();
  // Forgets when PeerTick last ran (a new session or another clock).
  static void ResetPeerTickThrottle();
  // Routes one queued packet over the clique list to its targets; runs
  // under peerLock.
  void SendVoice(const VoNSendQueueElement &element);
  // Probing of a peer; kept until the peer is listed when it is not yet.
  void EnablePeer(bool flag, uint32_t playerId);
  void ApplyPendingEnables();
  // Merges the network manager's peer list (sorted by id; the channel byte
  // is the record's serverByte), reports the reached peers when the
  // topology changed, and applies the queued clique messages.
  void UpdatePeers(const VoNTarget *peers, int32_t count);
  bool IsTopologyChanged() const { return _topologyChanged.load(); }
  std::vector<VoNPeer> GetPeers();
  std::vector<VoNPendingEnable> GetPendingEnables();
  std::vector<VoNPortChange> GetPortChanges();

  // Diagnostics.
  // One line on how the player is reached, "Target not found!" without
  // record.
  std::string GetPeerStateText(uint32_t playerId);
  // "Cliques:" and one line of member names per clique.
  void WriteCliques(QOStream &out, const AutoArray<NetTransport::PlayerName> &names);

  // A beep of frequency Hz for seconds, played locally as the player's voice
  // (a Speex replayer is made when the player has none).
  void VoNSay(uint32_t playerId, uint8_t channel, float frequency, double seconds);
  void EncodeBeep(uint32_t playerId, uint8_t channel, float frequency, double seconds, VoNReplayer *replayer);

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

  // Under peerLock: the record of the player, or null.
  VoNPeer *FindPeer(uint32_t playerId);
  // The special packet of kind to the peer.
  void SendPeerToPeerSignal(int32_t kind, const VoNPeer &peer);
  // Directly when the target is reached at a known address, else tunnelled
  // through the server when the target is the host or this client hosts;
  // otherwise nothing is sent.
  void SendPeerToPeerMessageCheckServer(uint32_t target, const uint8_t address[NetAddressSize],
                                        std::span<const uint8_t> packet, int32_t headerLength,
                                        std::span<const RelayEntry> relays);
  void SendPeerToPeerMessage(uint32_t target, const uint8_t address[NetAddressSize], std::span<const uint8_t> packet,
                             int32_t headerLength, std::span<const RelayEntry> relays);
  // The receive side's halves: a special packet, and a voice packet.
  void ReceiveSignal(uint32_t sender, const PeerDatagram &datagram, const uint8_t source[NetAddressSize]);
  void ReceiveVoice(uint32_t sender, const PeerDatagram &datagram);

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
  std::vector<VoNPeer> _peers;
  std::vector<VoNPortChange> _portChanges;
  std::vector<VoNPendingEnable> _pendingEnables;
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

  uint32_t _myId = HostPlayerId;
};

#pragma once
// The voice side of the hosting machine. It does not carry voice itself: it
// keeps each player's voice set (whom the player exchanges voice with),
// passes each talker's codec parameters to that set and replays the stored
// parameters to new partners, announces departures, passes tunnelled
// packets and lost-peer notices to the host's own client, and computes from
// the clients' connectivity reports which players can all reach each other
// (cliques), which it sends to the clients for routing. The network
// manager's subclass supplies the channel to each player.
#include <cstdint>
#include <span>
#include <vector>

#include "Es/Containers/array.hpp"
#include "Es/Threads/multisync.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/NetTransport/netChannel.hpp"
#include "lib/NetTransport/playerRefMap.hpp"
#include "lib/NetTransport/refHashTable.hpp"
#include "lib/NetTransport/transportProblems.hpp"
#include "lib/NetTransport/voiceClient.hpp"

class QOStream;
class VoNSystem;

// A player and its voice set: an open-addressing set of player ids with
// linear probing, prime capacities at the load factor 0.5 and its own lock.
class VoNChannel : public RefCountSafe {
public:
  static constexpr uint32_t EmptyKey = 0x80000000u;
  static constexpr uint32_t RemovedKey = 0x80000001u;

  explicit VoNChannel(uint32_t playerId) : _playerId(playerId) {}
  double GetMemoryUsed() const override;

  uint32_t GetPlayerId() const { return _playerId; }
  bool Contains(uint32_t id);
  // False for an id already held or one of the two reserved keys.
  bool Add(uint32_t id);
  bool Remove(uint32_t id);
  void Clear();
  // The ids held, in slot order.
  std::vector<uint32_t> Members();

private:
  int Probe(uint32_t id) const;
  void Grow(uint32_t n);

  mutable CriticalSection _lock;
  uint32_t _playerId;
  std::vector<uint32_t> _keys;
  uint32_t _used = 0, _tombstones = 0;
};

// Keys stored voice control messages by their subject (the word at data
// offset 4).
struct VoNSubjectKey {
  static uint64_t KeyOf(NetMessage *message);
};
using VoNMessageTable = RefHashTable<NetMessage, VoNSubjectKey>;

class VoNServer : public RefCountSafe, public VoNTrafficCounters {
public:
  // The longest Cliques payload, in words, that fits a channel's message
  // with its 11-byte header; and the most members of one clique.
  static constexpr size_t MaxCliqueWords = (1438 - VoNControlHeaderSize) / 4;
  static constexpr size_t MaxCliqueMembers = MaxCliqueWords - 2;

  explicit VoNServer(VoNSystem *system);
  ~VoNServer() override;
  VoNServer(const VoNServer &) = delete;
  VoNServer &operator=(const VoNServer &) = delete;
  double GetMemoryUsed() const override;

  // The channel to the player, or none. The base reaches only the host's
  // own player 2, through the voice system's local channel pair.
  virtual Ref<NetChannel> GetChannel(uint32_t playerId);

  // Registers a player: the server receives the voice messages of its
  // channel. A second call for the same id changes nothing.
  void AddClient(uint32_t playerId);
  // The registered players in order of registration.
  std::vector<uint32_t> GetClients();
  // Announces the departure to the player's partners and forgets the
  // player everywhere.
  void RemoveClient(uint32_t playerId);
  // The player's voice set becomes exactly the list; each new partner's
  // stored codec parameters go to the player.
  void SetVoicePartners(uint32_t playerId, std::span<const uint32_t> partners);
  void GetVoicePartners(uint32_t playerId, std::vector<uint32_t> &partners);
  // The stored CodecParams message of from, sent to to.
  void SendStoredParams(uint32_t from, uint32_t to);
  // A control message about subject to the members of subject's voice set,
  // and to subject itself when toSubject is set.
  void SendControl(uint32_t subject, uint8_t type, const void *data, int32_t length, bool toSubject);

  // The receive callback of the players' channels; answers 14.
  static int32_t OnControlMessage(NetMessage *message, int32_t event, void *server);

  // Recomputes the cliques from the stored reports and sends them to the
  // host and the host's voice set; 0 when nothing had changed.
  int32_t UpdateTopology();
  bool IsTopologyChanged() const { return _topologyChanged.load(); }
  // The reported matrix and the clique list, by name.
  void WriteTopology(QOStream &out, const AutoArray<NetTransport::PlayerName> &names);
  // The players of the last UpdateTopology (descending) and its cliques of
  // indices into them.
  std::vector<uint32_t> GetIds();
  std::vector<std::vector<int32_t>> GetCliques();

  VoNSystem *GetSystem() const { return _system; }

private:
  void HandleControl(NetMessage *message, std::span<const uint8_t> bytes);
  void ForwardCodecParams(uint32_t subject, NetMessage *message);
  // Sends bytes on the channel as a guaranteed voice message.
  bool SendCopy(NetChannel *channel, std::span<const uint8_t> bytes);
  void SendCliques();

  CriticalSection _lock;
  VoNSystem *_system;
  std::vector<uint32_t> _clients;
  int32_t _n = 0;
  std::vector<uint8_t> _matrix;
  std::vector<std::vector<int32_t>> _cliques;
  std::vector<uint32_t> _ids;
  PlayerRefMap<VoNChannel> _voiceSets;
  VoNMessageTable _codecParams;
  VoNMessageTable _connectivity;
  std::atomic<bool> _topologyChanged{false};
};

#pragma once
// The multiplayer server endpoint, which the network manager owns while
// this machine hosts a session: the players, roles and measures of its
// component (its identities are the voters of its votings), the names of
// its players, its session transport, the lock of its session and its
// votings.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Network/networkComponent.hpp"
#include "lib/Network/votings.hpp"

class ServerSessionTransport;

class NetworkServer : public NetworkComponent {
public:
  // A server created closed (protected by a password) stays closed to the
  // transport even while its session is unlocked.
  explicit NetworkServer(NetworkManager *parent = nullptr, bool createdClosed = false);
  ~NetworkServer() override;

  // Player id 2 is the local player of the server machine.
  bool IsBotClient(int32_t player) const override { return player == 2; }

  // The name the server records for a player; a second record of the id
  // replaces the first.
  void SetPlayerName(int32_t player, const RString &name);
  // The recorded name of the player; null when the server has no record.
  const char *FindPlayerName(int32_t player) const override;

  // The transport the server's session runs on (owned; null for none).
  void SetSessionTransport(std::unique_ptr<ServerSessionTransport> transport);
  ServerSessionTransport *GetSessionTransport() const { return _transport.get(); }

  // The server state the session description announces.
  int32_t GetServerState() const { return _serverState; }
  void SetServerStateValue(int32_t state) { _serverState = state; }

  // Hands the session description to the transport (the server state; the
  // mission's texts are empty until the server holds a mission), then
  // records when it did. Nothing is handed without a transport.
  void RefreshSessionDescription();
  int32_t GetDescriptionTime() const { return _descriptionTime; }

  // Locks or unlocks the session. The same value changes nothing;
  // otherwise the flag takes the value, the description is refreshed and
  // the transport is told whether the session is closed: locked or created
  // closed. While locked, connecting players are turned away.
  void SetSessionLocked(bool locked);
  bool IsSessionLocked() const { return _sessionLocked; }
  bool IsCreatedClosed() const { return _createdClosed; }

  // The estimate of the bytes per second the server may send the player;
  // never below 100. Until the transport measures it, the value set (100
  // at first) for every player.
  virtual int32_t GetBandwidthEstimate(int32_t player) const { return _bandwidthEstimate; }
  void SetBandwidthEstimate(int32_t bytesPerSecond) { _bandwidthEstimate = std::max(bytesPerSecond, 100); }
  // The server state the server machine's own client knows; -1 while the
  // machine has no client.
  int32_t GetOwnClientServerState() const { return _ownClientServerState; }
  void SetOwnClientServerState(int32_t state) { _ownClientServerState = state; }
  // The tick count (ms) and the engine's average frame duration over the
  // last 8 frames (ms; 0 without an engine) the sending of custom files
  // paces itself by.
  virtual uint32_t GetTickCount() const;
  virtual float GetAverageFrameDuration() const;

  // The votings of the session's players.
  VotingList &GetVotings() { return _votings; }
  const VotingList &GetVotings() const { return _votings; }
  // What an accepted voting decided: its subject and the winning value.
  // Nothing in this system acts on it.
  virtual void OnVotingResult(const VotingBytes &subject, const VotingBytes &value) {}

private:
  struct PlayerName {
    int32_t player = 0;
    RString name;
  };
  AutoArray<PlayerName> _playerNames;
  std::unique_ptr<ServerSessionTransport> _transport;
  int32_t _serverState = 0;
  int32_t _bandwidthEstimate = 100;
  int32_t _ownClientServerState = -1;
  int32_t _descriptionTime = 0;
  bool _sessionLocked = false;
  bool _createdClosed = false;
  VotingList _votings;
};

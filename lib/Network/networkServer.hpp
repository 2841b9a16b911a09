#pragma once
// The multiplayer server endpoint, which the network manager owns while
// this machine hosts a session. No operation of the manager creates one
// here. It holds the identities of the session's players and their
// votings.
#include "Es/Containers/array.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/votings.hpp"

class NetworkServer {
public:
  NetworkServer() = default;
  NetworkServer(const NetworkServer &) = delete;
  NetworkServer &operator=(const NetworkServer &) = delete;
  virtual ~NetworkServer() = default;

  // The players of the session; they are the voters of its votings.
  AutoArray<PlayerIdentity> &GetIdentities() { return _identities; }
  const AutoArray<PlayerIdentity> &GetIdentities() const { return _identities; }
  // The votings of the session's players.
  VotingList &GetVotings() { return _votings; }
  const VotingList &GetVotings() const { return _votings; }
  // What an accepted voting decided: its subject and the winning value.
  // Nothing in this system acts on it.
  virtual void OnVotingResult(const VotingBytes &subject, const VotingBytes &value) {}

private:
  AutoArray<PlayerIdentity> _identities;
  VotingList _votings;
};

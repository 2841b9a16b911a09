#pragma once
// The network manager of the role list tests: it holds the session's roles,
// the player identities and the mission header, records every assignment
// and is the game's manager while it lives.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/playerRole.hpp"

namespace uitest {

class RolesNetwork : public NetworkManager {
public:
  struct Assignment {
    int32_t role, player, flags;
    bool operator==(const Assignment &) const = default;
  };

  RolesNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~RolesNetwork() override { NetworkManager::SetInstance(_previous); }

  int NPlayerRoles() const override { return int(roles.size()); }
  const PlayerRole *GetPlayerRole(int index) const override {
    return index >= 0 && index < int(roles.size()) ? roles[size_t(index)].get() : nullptr;
  }
  const PlayerIdentity *FindIdentity(int32_t player) const override {
    for (const PlayerIdentity &identity : identities)
      if (identity.player == player) return &identity;
    return nullptr;
  }
  const MissionHeader *GetMissionHeader() const override { return &header; }
  void AssignPlayer(int32_t role, int32_t player, int32_t flags) override {
    assignments.push_back({role, player, flags});
  }

  // A role of the side held by the player (PlayerRole::AIPlayer: nobody)
  // with the flags.
  PlayerRole &AddRole(int32_t side, int32_t player, int32_t flags) {
    roles.push_back(std::make_unique<PlayerRole>());
    PlayerRole &role = *roles.back();
    role.side = side, role.player = player, role.flags = flags;
    return role;
  }
  void AddIdentity(int32_t player, const char *name) {
    PlayerIdentity identity;
    identity.player = player;
    identity.name = name;
    identities.push_back(identity);
  }

  std::vector<std::unique_ptr<PlayerRole>> roles;
  std::vector<PlayerIdentity> identities;
  MissionHeader header;
  std::vector<Assignment> assignments;

private:
  NetworkManager *_previous;
};

} // namespace uitest

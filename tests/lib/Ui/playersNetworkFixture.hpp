#pragma once
// The network manager of the players and get-ready display tests: the
// lobby manager's session (identities, server state, time-out) with the
// local player, the roles, the mission header and its start, the
// estimated end, the local side's rights, who speaks, and a record of
// every state change, kick, ban and mute.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/playerRole.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"

namespace uitest {

class PlayersNetwork : public LobbyNetwork {
public:
  int32_t GetClientState() const override { return clientState; }
  void SetClientState(int32_t state) override { clientStates.push_back(state), clientState = state; }
  void SetServerState(int32_t state) override { serverStates.push_back(state); }
  int32_t GetPlayer() const override { return player; }
  const PlayerIdentity *FindIdentity(int32_t id) const override {
    for (int i = 0; i < identities.Size(); ++i)
      if (identities[i].player == id) return &identities[i];
    return nullptr;
  }
  const MissionHeader *GetMissionHeader() const override { return hasHeader ? &header : nullptr; }
  int32_t GetMissionStartAppTime() const override { return missionStart; }
  int32_t GetEstimatedEndTime() const override { return estimatedEnd; }
  bool HasServer() const override { return server; }
  bool IsGameMaster() const override { return admin; }
  bool IsSpeaking() const override { return transmitting; }
  bool IsPlayerSpeaking(int32_t id) const override { return speakers.count(id) > 0; }
  int NPlayerRoles() const override { return int(roles.size()); }
  const PlayerRole *GetPlayerRole(int index) const override {
    return index >= 0 && index < int(roles.size()) ? roles[size_t(index)].get() : nullptr;
  }
  void KickOff(int32_t id, int32_t reason) override { actions.push_back("KickOff " + Pair(id, reason)); }
  void KickPlayer(int32_t id) override { actions.push_back("KickPlayer " + std::to_string(id)); }
  void Ban(int32_t id) override { actions.push_back("Ban " + std::to_string(id)); }
  void TogglePlayerMute(const RString &id) override { actions.push_back(std::string("Mute ") + id.Data()); }

  // A role of the side held by the player (PlayerRole::AIPlayer: nobody).
  void AddRole(int32_t side, int32_t holder) {
    roles.push_back(std::make_unique<PlayerRole>());
    roles.back()->side = side, roles.back()->player = holder;
  }

  int32_t clientState = 10;
  int32_t player = 2;
  bool hasHeader = false;
  MissionHeader header;
  int32_t missionStart = 0;
  int32_t estimatedEnd = NoEstimatedEnd;
  bool server = false, admin = false, transmitting = false;
  std::set<int32_t> speakers;
  std::vector<std::unique_ptr<PlayerRole>> roles;
  std::vector<int32_t> clientStates, serverStates;
  std::vector<std::string> actions;

private:
  static std::string Pair(int32_t a, int32_t b) { return std::to_string(a) + " " + std::to_string(b); }
};

} // namespace uitest

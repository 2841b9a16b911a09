/*
 * Answers the lobby's queries from plain public fields that a test sets, and turns nearly every
 * request into one line of text in `log`, in call order, so a test can compare both what was asked
 * and in which order. The setters do not write back to those fields, so a state the lobby requests
 * takes hold only when the test stores it. Role assignments go through the base class instead of
 * `log`. A second class takes over the global frame hooks while it lives, so time moves only when
 * the test changes it.
 */
#pragma once
// The network manager of the game-pad lobby tests: roles, identities and
// the mission header as in the role list tests, which machine this is and
// its states, and a log of every request the lobby makes. Assignments are
// recorded and, only when `applyAssignments` is set, applied to the roles
// (as a server that confirms them at once).
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "tests/lib/Ui/multiplayerRolesFixture.hpp"

namespace uitest {

class XSessionNetwork : public RolesNetwork {
public:
  bool HasServer() const override { return host; }
  bool IsGameMaster() const override { return admin; }
  int32_t GetPlayer() const override { return 2; }
  int32_t GetClientState() const override { return clientState; }
  int32_t GetServerState() const override { return serverState; }
  int32_t GetMaxPlayers() const override { return maxPlayers; }
  const AutoArray<PlayerIdentity> *GetIdentities() const override { return &players; }
  // Returns the first match in `players`, as a pointer to the element itself and not to a copy. An
  // unknown player gives null.
  const PlayerIdentity *FindIdentity(int32_t player) const override {
    for (int i = 0; i < players.Size(); ++i)
      if (players[i].player == player) return &players[i];
    return nullptr;
  }
  void AssignPlayer(int32_t role, int32_t player, int32_t flags) override {
    // The base class gets each assignment first, even one whose role is out of range. With two
    // roles, role 2 is passed on but changes no role.
    RolesNetwork::AssignPlayer(role, player, flags);
    if (applyAssignments && role >= 0 && role < int(roles.size()))
      roles[size_t(role)]->player = player, roles[size_t(role)]->flags = flags;
  }
  // These values come from the test alone: SetMissionParams only logs, so a read after a set still
  // gives the old pair.
  void GetMissionParams(float &first, float &second) const override { first = param1, second = param2; }
  void SetMissionParams(float first, float second, bool updateOnly) override {
    // Num drops the fraction, so 1.9 and 2 with `updateOnly` log "params 1 2 update".
    log.push_back("params " + Num(first) + " " + Num(second) + (updateOnly ? " update" : ""));
  }
  void SetServerState(int32_t state) override { log.push_back("server " + std::to_string(state)); }
  void SetClientState(int32_t state) override { log.push_back("client " + std::to_string(state)); }
  bool ProcessChatCommand(const RString &text) override {
    log.push_back(std::string("command ") + text.Data());
    return true;
  }
  void DestroyObjects() override { log.push_back("destroy"); }
  bool CanSelectMission() const override { return canSelect; }
  bool CanVoteMission() const override { return canVote; }
  void SelectMission(const RString &mission, int32_t value) override {
    // A name without data is logged as nothing between its two spaces, so value 3 then gives
    // "select  3".
    log.push_back(std::string("select ") + (mission.Data() ? mission.Data() : "") + " " + std::to_string(value));
  }
  void VoteMission(const RString &mission, int32_t value) override {
    log.push_back(std::string("vote ") + (mission.Data() ? mission.Data() : "") + " " + std::to_string(value));
  }
  void InitMission(const RString &mission, const RString &world) override {
    log.push_back(std::string("mission ") + Str(mission) + " " + Str(world));
  }
  void SetMaxPlayers(int32_t limit) override { log.push_back("limit " + std::to_string(limit)); }
  void SetPlayerLimits(int32_t limit, int32_t second) override {
    log.push_back("limits " + std::to_string(limit) + " " + std::to_string(second));
  }
  bool HasSessionLayer() const override { return sessionLayer; }
  void SetupMission(int32_t difficulty, const RString &displayName, bool buildRoles, bool noCopy,
                    const RString &addOn, bool lockAI) override {
    // The flags print as 1 or 0. An add-on name without data leaves two spaces in a row before the
    // last flag.
    log.push_back("setup " + std::to_string(difficulty) + " " + Str(displayName) + " " + std::to_string(buildRoles) +
                  " " + std::to_string(noCopy) + " " + Str(addOn) + " " + std::to_string(lockAI));
  }

  // Duplicates are not checked. When two entries share a number, FindIdentity sees only the one
  // added first.
  void AddPlayer(int32_t player, const char *name, int32_t state = 5) {
    PlayerIdentity identity;
    identity.player = player, identity.name = RString(name), identity.clientState = state;
    players.Add(identity);
  }
  // The role of the side held by the player (1: nobody) with the flags,
  // described by its name.
  PlayerRole &Role(int32_t side, const char *name, int32_t player = PlayerRole::AIPlayer, int32_t flags = 0) {
    PlayerRole &role = AddRole(side, player, flags);
    role.description = RString(name);
    return role;
  }
  // The cast cuts toward zero: 0.75 gives "0" and -1.5 gives "-1". Tests should therefore use
  // whole numbers where the value matters.
  static std::string Num(float value) { return std::to_string(int(value)); }
  static std::string Str(const RString &text) { return text.Data() ? text.Data() : ""; }

  bool host = true, admin = false, canSelect = false, canVote = false, applyAssignments = false;
  bool sessionLayer = false;
  int32_t clientState = 5, serverState = 3, maxPlayers = 32;
  float param1 = 0, param2 = 0;
  AutoArray<PlayerIdentity> players;
  std::vector<std::string> log;
};

// The application clock the test sets, and the frame's error lines.
class XSessionFrame : public AppFrameFunctions {
public:
  // Saves the hooks in force and puts them back on destruction. Nested frames must end in reverse
  // order, or an older pointer is restored too early.
  XSessionFrame() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~XSessionFrame() override { GFrameFunctions = _previous; }
  XSessionFrame(const XSessionFrame &) = delete;
  XSessionFrame &operator=(const XSessionFrame &) = delete;
  int32_t AppTimeMs() override { return now; }
  void ErrorLine(const char *format, va_list args) override {
    char buffer[1024];
    // A message longer than 1023 characters is cut, because the last byte of the buffer holds the
    // terminator.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    errors.push_back(buffer);
  }
  void LogLine(const char *, va_list) override {}
  void ReportLine(const char *, va_list) override {}
  int32_t now = 0;
  std::vector<std::string> errors;

private:
  AppFrameFunctions *_previous;
};

} // namespace uitest

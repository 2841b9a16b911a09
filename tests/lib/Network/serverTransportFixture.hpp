#pragma once
// A recording server session transport for the server's tests: scripted
// connections, deletions, voice connections and received messages that it
// hands over during the server's pumps, a silence per player, and a record
// of every call. The clocks of the server (application time, tick count,
// game time) are the fixture's.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/sessionTransports.hpp"
#include "lib/World/glob.hpp"
#include "tests/support/tempDir.hpp"

namespace servertest {

struct ScriptedConnection {
  int32_t player = 0;
  bool skipModCheck = true;
  bool created = false;
  std::string name;
  std::string mods;
};

class RecordingServerTransport : public ServerSessionTransport {
public:
  // Every call, as a word and its values ("send 5", "drop 7 7", ...).
  std::vector<std::string> calls;
  // Handed over at the next player-callback pump, in order.
  std::vector<ScriptedConnection> connections;
  std::vector<int32_t> deletions;
  std::vector<int32_t> voiceConnections;
  // Handed over at the next receive pump: {sender, bytes}.
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> received;
  std::map<int32_t, float> silence;
  // The last session description and each player's voice targets.
  struct Description {
    int32_t state = -1;
    std::string gameType, mission, world;
    int32_t minutesLeft = -1, difficulty = -1;
  } description;
  int descriptions = 0;
  std::map<int32_t, std::vector<int32_t>> voiceTargets;
  int commits = 0;
  bool registered = false;
  int32_t maxPlayers = -1;
  // What the transport answers for every player's backlog (guaranteed and
  // not), and its bandwidth limit (0: none).
  SessionBacklog backlog, backlogOther;
  int32_t bandwidthLimit = 0;
  // Gets every call too, and outlives the transport.
  std::vector<std::string> *mirror = nullptr;
  // When set, gets the bytes of every send (the in-process pair's link to
  // its clients), and learns that the transport is gone.
  std::function<void(int32_t player, const uint8_t *data, int32_t size)> deliver;
  std::function<void()> destroyed;

  ~RecordingServerTransport() override {
    if (destroyed) destroyed();
  }

  void SetMaxPlayers(int32_t maximum) override {
    maxPlayers = maximum;
    Note("max players " + std::to_string(maximum));
  }
  void SetClosed(bool closed) override { Note(closed ? "closed 1" : "closed 0"); }
  bool Send(int32_t player, const uint8_t *data, int32_t size, uint32_t &messageId, uint32_t flags) override {
    messageId = ++_lastId;
    if (deliver) deliver(player, data, size);
    Note("send " + std::to_string(player) + " " + std::to_string(flags));
    return true;
  }
  void GetBacklog(int32_t, SessionBacklog &guaranteed, SessionBacklog &other) const override {
    guaranteed = backlog;
    other = backlogOther;
  }
  void GetBandwidthLimit(int32_t &limit) const override {
    if (bandwidthLimit > 0) limit = bandwidthLimit;
  }
  float GetSilence(int32_t player) const override {
    const auto found = silence.find(player);
    return found == silence.end() ? 0.0f : found->second;
  }
  void SetSessionDescription(int32_t state, const RString &gameType, const RString &mission, const RString &world,
                             int32_t minutesLeft, int32_t difficulty) override {
    description = Description{state, Text(gameType), Text(mission), Text(world), minutesLeft, difficulty};
    ++descriptions;
    Note("describe " + std::to_string(state));
  }
  int32_t DropPlayer(int32_t player, int32_t code, const char *text) override {
    Note("drop " + std::to_string(player) + " " + std::to_string(code) + (text ? " " + std::string(text) : ""));
    return 0;
  }
  bool GetPlayerAddress(int32_t, SessionSocketAddress &) const override { return false; }
  void SetVoiceTargets(int32_t player, const AutoArray<int32_t> &targets) override {
    std::vector<int32_t> &list = voiceTargets[player];
    list.assign(targets.Data(), targets.Data() + targets.Size());
  }
  void CommitVoiceTopology() override { ++commits; }
  void Receive(ReceiveCallback callback, NetworkServer *server) override {
    Note("receive");
    const auto pending = std::move(received);
    received.clear();
    for (const auto &[sender, bytes] : pending)
      callback(sender, reinterpret_cast<const char *>(bytes.data()), int32_t(bytes.size()), server);
  }
  void CloseSession() override { Note("close"); }
  void ReportSends(SendCompleteCallback, NetworkServer *) override { Note("send reports"); }
  void UnregisterSendReports() override { Note("unregister send reports"); }
  void RegisterPlayerCallbacks(CreatePlayerCallback create, DeletePlayerCallback remove,
                               NetworkServer *server) override {
    Note("player callbacks");
    registered = true;
    const auto pendingConnections = std::move(connections);
    connections.clear();
    for (const ScriptedConnection &c : pendingConnections)
      create(c.player, c.skipModCheck, c.created, RString(c.name.c_str()), RString(c.mods.c_str()), 0, server);
    const auto pendingDeletions = std::move(deletions);
    deletions.clear();
    for (int32_t player : pendingDeletions) remove(player, server);
  }
  void UnregisterPlayerCallbacks() override { Note("unregister player callbacks"); }
  void RegisterVoiceConnected(VoiceConnectedCallback callback, NetworkServer *server) override {
    Note("voice connected");
    const auto pending = std::move(voiceConnections);
    voiceConnections.clear();
    for (int32_t player : pending) callback(player, server);
  }
  void UnregisterVoiceConnected() override { Note("unregister voice connected"); }
  int32_t Query() const override { return 7; }

  bool Called(const std::string &call) const {
    for (const std::string &c : calls)
      if (c == call) return true;
    return false;
  }

private:
  static std::string Text(const RString &text) { return text.Data() ? text.Data() : ""; }
  void Note(const std::string &call) {
    calls.push_back(call);
    if (mirror) mirror->push_back(call);
  }
  uint32_t _lastId = 0;
};

// The frame of the server's tests: its application time, log lines and
// check lines; the tick count; the transport factory that makes a
// recording transport (the last one made is `transport`); the user's data
// folder (where the session's temporary folder lies) in a folder of its
// own. Everything is put back in reverse order.
class ServerClock : public AppFrameFunctions {
public:
  ServerClock() : _previousFrame(GFrameFunctions) {
    const char *data = std::getenv("XDG_DATA_HOME");
    _hadData = data != nullptr;
    if (data) _previousData = data;
    ::setenv("XDG_DATA_HOME", dataHome.Path().string().c_str(), 1);
    GFrameFunctions = this;
    Current() = this;
    _previousTick = SetServerTickSource([] { return Current()->tick; });
    _previousFactory = SetServerSessionTransportFactory(&ServerClock::MakeTransport);
    _previousGameTime = Glob().time;
  }
  ~ServerClock() override {
    Glob().time = _previousGameTime;
    SetServerSessionTransportFactory(_previousFactory);
    SetServerTickSource(_previousTick);
    Current() = nullptr;
    GFrameFunctions = _previousFrame;
    if (_hadData)
      ::setenv("XDG_DATA_HOME", _previousData.c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }
  ServerClock(const ServerClock &) = delete;
  ServerClock &operator=(const ServerClock &) = delete;

  int32_t AppTimeMs() override { return now; }
  void LogLine(const char *format, va_list args) override { Record(logs, format, args); }
  void ErrorLine(const char *format, va_list args) override { Record(errors, format, args); }
  void ReportLine(const char *format, va_list args) override { Record(errors, format, args); }

  bool Logged(const std::string &text) const { return Contains(logs, text); }
  bool Reported(const std::string &text) const { return Contains(errors, text); }

  testsupport::TempDir dataHome;
  int32_t now = 1000;
  uint32_t tick = 50000;
  // With false the factory makes no transport.
  bool makeTransport = true;
  RecordingServerTransport *transport = nullptr;
  std::vector<std::string> logs, errors;

private:
  static ServerClock *&Current() {
    static ServerClock *current = nullptr;
    return current;
  }
  static ServerSessionTransport *MakeTransport(const RString &, const RString &, int32_t, int32_t) {
    ServerClock *clock = Current();
    if (!clock || !clock->makeTransport) return nullptr;
    clock->transport = new RecordingServerTransport;
    return clock->transport;
  }
  static void Record(std::vector<std::string> &list, const char *format, va_list args) {
    char buffer[2048];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    list.push_back(buffer);
  }
  static bool Contains(const std::vector<std::string> &list, const std::string &text) {
    for (const std::string &line : list)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::string _previousData;
  bool _hadData = false;
  AppFrameFunctions *_previousFrame;
  NetworkTickFunction _previousTick;
  ServerSessionTransportFactory _previousFactory;
  int32_t _previousGameTime;
};

// The queued messages of a player record, guaranteed first, as types.
inline std::vector<int32_t> QueuedTypes(const NetworkPlayerInfo &info, bool guaranteed = true) {
  std::vector<int32_t> types;
  const AutoArray<NetworkQueuedMessage> &queue =
      guaranteed ? info._messageQueue : info._messageQueueNonGuaranteed;
  for (const NetworkQueuedMessage &entry : queue) types.push_back(entry.type);
  return types;
}

} // namespace servertest

#pragma once
// An in-process pair of session transports for tests that run a client and
// a server in one process. The server side is the tests' recording server
// transport; the client side is PairClientTransport. A send goes into the
// other side's queue and is handed over at that side's next receive pump,
// in order; a client's send is reported at its next send-reports pump; a
// client's join makes the server's connection callback fire at the
// server's next pump. Silence, delay, warning age and the session's end are
// plain values. Nothing binds a socket.
//
// The factory of client transports is installed while the pair lives; the
// transports it makes take the pair's next join answer and player id. The
// bot client's transport is the same, with id 2 and no join.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkFormatExchange.hpp"
#include "lib/Network/sessionTransports.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace clienttest {

class SessionTransportPair;

class PairClientTransport : public ClientSessionTransport {
public:
  // What one join was handed.
  struct JoinCall {
    std::string address, password;
    int32_t reserved = -1, port = -1;
    std::string playerName;
    std::vector<uint8_t> info;
    int32_t magic = 0;
    bool progressAnswer = false;
  };

  PairClientTransport(SessionTransportPair *pair, int32_t id) : player(id), _pair(pair) {}
  ~PairClientTransport() override;

  // ---- the scripted values ----
  int32_t player;
  // The join's answer, and the port it writes back (negative: unchanged).
  int32_t joinResult = 0;
  int32_t joinPort = -1;
  float silence = 0, delay = 0, warningAge = 0;
  bool sessionEnded = false;
  int32_t endReason = 0;
  std::string kickReason;
  int32_t counter = 5;
  // The private IPv4 address reported (when set), the port and whether the
  // voice recorder is active.
  bool hasPrivateAddress = false;
  uint8_t privateAddress[4] = {};
  int32_t port = 0;
  bool speaking = false;
  // ---- what was called ----
  std::vector<JoinCall> joins;
  std::vector<std::string> calls;
  // The "configured" value: the user configuration's entry "pairProbe",
  // or -1 when it had none.
  int32_t configuredProbe = -1;
  int warningResets = 0;
  int reportPumps = 0;
  // Received bytes waiting for the next receive pump.
  std::vector<std::vector<uint8_t>> inbox;

  int32_t Join(const RString &address, const RString &password, int32_t reserved, int32_t &port,
               const RString &playerName, const ConnectInfo &info, int32_t magic, JoinProgress progress) override;
  void StartVoice(const float *mask, VoiceCallback, bool flag) override {
    calls.push_back("start voice");
    voiceCalls.push_back(VoiceCall("start", mask ? VoiceValues(mask, 4) : "null", flag ? " true" : " false"));
  }
  bool Send(const uint8_t *data, int32_t size, uint32_t &messageId, uint32_t flags) override;
  void Configure(const ParamFile &config) override {
    ParamEntryPtr entry = config.FindEntry("pairProbe");
    configuredProbe = entry ? entry->GetInt() : -1;
    calls.push_back("configure");
  }
  bool GetPrivateAddress(SessionSocketAddress &address) const override {
    if (!hasPrivateAddress) return false;
    address = SessionSocketAddress();
    address.bytes[0] = 2;
    for (int i = 0; i < 4; ++i) address.bytes[4 + i] = privateAddress[i];
    return true;
  }
  int32_t GetPort() const override { return port; }
  void SetCodecQuality(int32_t) override {}
  float GetSilence() const override { return silence; }
  float GetDelay() const override { return delay; }
  float GetWarningAge() const override { return warningAge; }
  void ResetWarning() override {
    ++warningResets;
    warningAge = 0;
  }
  bool IsSessionEnded() const override { return sessionEnded; }
  int32_t GetEndReason() const override { return endReason; }
  void GetKickReason(RString &reason) const override { reason = RString(kickReason.c_str()); }
  void SetVoiceTransmit(bool) override {}
  bool IsPlayerSpeaking(int32_t) const override { return false; }
  bool IsSpeaking() const override { return speaking; }
  int32_t GetPlayerVoiceInfo(int32_t, int32_t, uint8_t &first, uint8_t &second) const override {
    first = second = 0;
    return 0;
  }
  void GetVoiceInfo(int32_t, uint8_t &first, uint8_t &second) const override { first = second = 0; }
  void SetVoiceSwitch(bool on) override { voiceCalls.push_back(on ? "switch on" : "switch off"); }
  void SetVoiceMask(const float mask[4]) override { voiceCalls.push_back(VoiceCall("mask", VoiceValues(mask, 4))); }
  void SetVoicePosition(int32_t player, const float position[3], const float speed[3]) override {
    voiceCalls.push_back(VoiceCall("position", std::to_string(player), VoiceValues(position, 3), VoiceValues(speed, 3)));
  }
  void SetVoiceObstruction(int32_t player, const float values[3]) override {
    voiceCalls.push_back(VoiceCall("obstruction", std::to_string(player), VoiceValues(values, 3)));
  }
  void SetVoiceAccommodation(int32_t player, float first, float second) override {
    voiceCalls.push_back(VoiceCall("accommodation", std::to_string(player), VoiceValues2(first, second)));
  }
  void SetVoiceListener(const float position[3], const float speed[3]) override {
    voiceCalls.push_back(VoiceCall("listener", VoiceValues(position, 3), VoiceValues(speed, 3)));
  }
  void SetVoiceVolume(int32_t player, float volume, float speech) override {
    voiceCalls.push_back(VoiceCall("volume", std::to_string(player), VoiceValues2(volume, speech)));
  }
  float GetVoiceValue() const override { return voiceValue; }
  void Receive(UserMessageCallback callback, NetworkClient *client) override {
    calls.push_back("receive");
    std::vector<std::vector<uint8_t>> pending = std::move(inbox);
    inbox.clear();
    // The bytes are the transport's: scrubbed once the call is over, so a
    // receiver that kept them would read garbage.
    for (std::vector<uint8_t> &bytes : pending) {
      callback(reinterpret_cast<const char *>(bytes.data()), int32_t(bytes.size()), client);
      std::fill(bytes.begin(), bytes.end(), uint8_t(0xEE));
    }
  }
  void CloseSession() override { calls.push_back("close session"); }
  void ReportSends(SendCompleteCallback callback, NetworkClient *client) override {
    ++reportPumps;
    const std::vector<uint32_t> pending = std::move(_unreported);
    _unreported.clear();
    for (uint32_t id : pending) callback(id, true, client);
  }
  void CloseVoice() override { calls.push_back("close voice"); }
  int32_t GetCounter() const override { return counter; }

  // The voice calls with their arguments: "mask 1.5 0.8 0 1" and the like.
  std::vector<std::string> voiceCalls;
  float voiceValue = 0.25f;

  static std::string VoiceValues(const float *values, int count) {
    std::string text;
    char buffer[32];
    for (int i = 0; i < count; ++i) {
      std::snprintf(buffer, sizeof buffer, "%s%g", i ? " " : "", double(values[i]));
      text += buffer;
    }
    return text;
  }
  static std::string VoiceValues2(float first, float second) {
    const float values[2] = {first, second};
    return VoiceValues(values, 2);
  }
  static std::string VoiceCall(const char *name, const std::string &first, const std::string &second = "",
                               const std::string &third = "") {
    std::string text = name;
    for (const std::string *part : {&first, &second, &third})
      if (!part->empty()) text += (part->front() == ' ' ? "" : " ") + *part;
    return text;
  }

  bool Called(const std::string &call) const {
    for (const std::string &c : calls)
      if (c == call) return true;
    return false;
  }
  void Detach() { _pair = nullptr; }

private:
  SessionTransportPair *_pair;
  uint32_t _lastId = 0;
  std::vector<uint32_t> _unreported;
};

class SessionTransportPair {
public:
  SessionTransportPair() {
    Current() = this;
    _previousFactory = SetClientSessionTransportFactory(&SessionTransportPair::MakeClient);
  }
  ~SessionTransportPair() {
    SetClientSessionTransportFactory(_previousFactory);
    Current() = nullptr;
    for (auto &[id, transport] : _clients) transport->Detach();
    if (_server) {
      _server->deliver = nullptr;
      _server->destroyed = nullptr;
    }
  }
  SessionTransportPair(const SessionTransportPair &) = delete;
  SessionTransportPair &operator=(const SessionTransportPair &) = delete;

  // Links the server side: its sends reach the clients by player id.
  void LinkServer(servertest::RecordingServerTransport *server) {
    _server = server;
    if (!server) return;
    server->deliver = [this](int32_t player, const uint8_t *data, int32_t size) {
      const auto found = _clients.find(player);
      if (found != _clients.end()) found->second->inbox.emplace_back(data, data + size);
    };
    server->destroyed = [this] { _server = nullptr; };
  }
  servertest::RecordingServerTransport *GetServer() const { return _server; }

  // The next transport the factory makes: with false none; its join's
  // answer and port; the player id the server knows it by.
  bool makeClient = true;
  int32_t nextJoinResult = 0;
  int32_t nextJoinPort = -1;
  int32_t nextPlayer = 3;
  // The last client transport made (null once it is gone).
  PairClientTransport *client = nullptr;
  int made = 0;
  // The calls and send-report pumps of the last client transport that went.
  std::vector<std::string> goneCalls;
  int goneReportPumps = -1;

  // ---- the transports' side ----
  void ClientJoined(PairClientTransport &transport, const RString &name, const ConnectInfo &info) {
    if (!_server) return;
    const char *mods = reinterpret_cast<const char *>(info.bytes + ConnectInfo::ModsOffset);
    _server->connections.push_back(
        {transport.player, true, false, name.Data() ? name.Data() : "", std::string(mods, strnlen(mods, 80))});
  }
  void ClientSent(PairClientTransport &transport, const uint8_t *data, int32_t size) {
    if (_server) _server->received.push_back({transport.player, std::vector<uint8_t>(data, data + size)});
  }
  void ClientGone(PairClientTransport &transport) {
    _clients.erase(transport.player);
    goneCalls = transport.calls;
    goneReportPumps = transport.reportPumps;
    if (client == &transport) client = nullptr;
  }

private:
  static SessionTransportPair *&Current() {
    static SessionTransportPair *current = nullptr;
    return current;
  }
  static ClientSessionTransport *MakeClient(const ParamFile &) {
    SessionTransportPair *pair = Current();
    if (!pair || !pair->makeClient) return nullptr;
    auto *transport = new PairClientTransport(pair, pair->nextPlayer);
    transport->joinResult = pair->nextJoinResult;
    transport->joinPort = pair->nextJoinPort;
    pair->_clients[transport->player] = transport;
    pair->client = transport;
    ++pair->made;
    return transport;
  }
  std::map<int32_t, PairClientTransport *> _clients;
  servertest::RecordingServerTransport *_server = nullptr;
  ClientSessionTransportFactory _previousFactory = nullptr;
};

inline PairClientTransport::~PairClientTransport() {
  if (_pair) _pair->ClientGone(*this);
}

inline int32_t PairClientTransport::Join(const RString &address, const RString &password, int32_t reserved,
                                         int32_t &port, const RString &playerName, const ConnectInfo &info,
                                         int32_t magic, JoinProgress progress) {
  auto text = [](const RString &value) { return std::string(value.Data() ? value.Data() : ""); };
  joins.push_back({text(address), text(password), reserved, port, text(playerName),
                   std::vector<uint8_t>(info.bytes, info.bytes + ConnectInfo::Size), magic,
                   progress ? progress() : false});
  calls.push_back("join");
  if (joinResult != 0) return joinResult;
  if (joinPort >= 0) port = joinPort;
  if (_pair) _pair->ClientJoined(*this, playerName, info);
  return 0;
}

inline bool PairClientTransport::Send(const uint8_t *data, int32_t size, uint32_t &messageId, uint32_t flags) {
  messageId = ++_lastId;
  calls.push_back("send " + std::to_string(flags));
  _unreported.push_back(messageId);
  if (_pair) _pair->ClientSent(*this, data, size);
  return true;
}

// Hands the client the server's formats of the types from 4 on, the way a
// server sends them to a joining player; the number handed over.
inline int ReceiveServerFormats(NetworkClientEndpoint &client) {
  class Feeder : public NetworkComponent {
  public:
    explicit Feeder(NetworkReceivedFormats &formats) : _formats(formats) {}
    int32_t SendNetworkMessage(int32_t, NetworkMessage *message, int32_t, int32_t) override {
      _formats.Receive(static_cast<NetworkMessageMsgFormat &>(*message));
      return 1;
    }

  private:
    NetworkReceivedFormats &_formats;
  };
  Feeder feeder(client.GetServerFormats());
  return SendFormatsToPlayer(feeder, client.GetPlayer(), 0);
}

// The user configuration a client's connect reads (a file of the scope's
// own with the text) and the player name; both put back at the end.
class ClientConfigScope {
public:
  ClientConfigScope(const std::string &text, const char *player)
      : _previousConfig(GameConfigFileName), _previousName(GPlayerName) {
    _path = _folder.Write("Quillomere.cfg", text);
    GameConfigFileName = _path.c_str();
    GPlayerName = player;
  }
  ~ClientConfigScope() {
    GPlayerName = _previousName;
    GameConfigFileName = _previousConfig;
  }
  ClientConfigScope(const ClientConfigScope &) = delete;
  ClientConfigScope &operator=(const ClientConfigScope &) = delete;

private:
  testsupport::TempDir _folder;
  std::string _path;
  const char *_previousConfig;
  RString _previousName;
};

} // namespace clienttest

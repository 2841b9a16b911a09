#pragma once
// A server and two joined clients, players 3 and 4, in one process over
// the session transport pair: the server "PLAYING", both players "BRIEFING
// READ" with empty queues, and the frames that pass messages between them.
// Tests derive from it (beside ::testing::Test) or hold one; a benchmark
// may too, since nothing here needs the test framework.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/Engine/userConfig.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/squadCheck.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"

namespace clienttest {

// A client that keeps the server's formats, as a joined client takes them,
// and hands every other message to HandleOther: by default Base's handler.
template <class Base = NetworkClientEndpoint>
class FormatKeepingClient : public Base {
public:
  using Base::Base;
  void HandleMessage(int32_t from, NetworkMessage *message, int32_t type) final {
    if (type == NMTMsgFormat) {
      this->GetServerFormats().Receive(static_cast<NetworkMessageMsgFormat &>(*message));
      return;
    }
    HandleOther(from, message, type);
  }

protected:
  virtual void HandleOther(int32_t from, NetworkMessage *message, int32_t type) {
    Base::HandleMessage(from, message, type);
  }
};

// A server whose frames are long enough for a send budget of 100000 bytes.
class RoomyServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  float GetAverageFrameDuration() const override { return 1e6f; }
};

// How the joined clients learn that the play began.
enum class ClientEntry {
  // Their state is set to "BRIEFING READ", nothing more.
  StateOnly,
  // They hear the server is "PLAYING", then their state is set.
  ServerPlaying,
  // They hear the server is "PLAYING" and change to "BRIEFING READ" as a
  // player would.
  StateChanged,
};

template <class Client, class Server = RoomyServer>
class TwoClientSession {
public:
  struct Options {
    ClientEntry entry = ClientEntry::StateOnly;
    // Each client creates objects under its own player id.
    bool creatorIds = false;
    // The server's records of both players put their camera at the origin.
    bool camerasAtOrigin = false;
    // The managers of the clients 3 and 4 (none by default).
    NetworkManager *managerA = nullptr;
    NetworkManager *managerB = nullptr;
    const char *playerName = "Tester";
    const char *sessionName = "t";
  };

  TwoClientSession() = default;
  virtual ~TwoClientSession() { Close(); }
  TwoClientSession(const TwoClientSession &) = delete;
  TwoClientSession &operator=(const TwoClientSession &) = delete;

  // Starts the server and joins both clients. False, with the reason in
  // openFailure, when a client did not take every format the server hands
  // a joining player or a player has no record on the server; the states
  // are then left as they came.
  bool Open(const Options &options = Options()) {
    _previousName = GPlayerName;
    _open = true;
    GPlayerName = options.playerName;
    SetNetworkTmpName(RString());
    server = std::make_unique<Server>(nullptr, RString(options.sessionName), RString(), 32, 0);
    pair.LinkServer(clock.transport);
    a = Join(3, options.managerA, options.creatorIds);
    b = Join(4, options.managerB, options.creatorIds);
    server->OnUpdate();
    for (const int32_t player : {3, 4})
      if (!server->GetPlayerInfo(player)) openFailure += "player " + std::to_string(player) + " has no record. ";
    if (!openFailure.empty()) return false;
    server->SetServerState(NSSPlaying);
    for (const int32_t player : {3, 4}) {
      server->SetPlayerState(player, NCSBriefingRead);
      if (options.camerasAtOrigin) server->GetPlayerInfo(player)->cameraPosition = Vector3P(0, 0, 0);
      server->GetPlayerInfo(player)->_messageQueue.Clear();
    }
    for (Client *client : {a.get(), b.get()}) {
      if (options.entry != ClientEntry::StateOnly) client->OnServerStateChanged(NSSPlaying);
      if (options.entry == ClientEntry::StateChanged) client->OnClientStateChanged(NCSBriefingRead);
      else client->SetClientState(NCSBriefingRead);
      client->GetMessageQueue().Clear();
    }
    return true;
  }

  // The clients go, then the server; the player and temporary names are
  // put back.
  void Close() {
    a.reset();
    b.reset();
    server.reset();
    if (!_open) return;
    _open = false;
    SetNetworkTmpName(RString());
    GPlayerName = _previousName;
  }

  // The server's half of a frame: it takes what came (the second update
  // hands it to the handler) and sends; the transport reports every
  // message delivered.
  void ServerFrame() {
    server->OnUpdate();
    server->OnUpdate();
    std::vector<uint32_t> ids;
    for (const NetworkPendingMessage &pending : server->GetPendingMessages()) ids.push_back(pending.msgID);
    for (const uint32_t id : ids) server->OnSendComplete(id, true);
  }

  // One frame of everybody: the clients send, the server takes what came
  // and sends, the clients take what came. Before the updates of each
  // client (0 for A, 1 for B) beforeClient runs with its index.
  template <class BeforeClient>
  void Frame(BeforeClient beforeClient) {
    for (Client *client : {a.get(), b.get()}) client->PrepareNextUpdate();
    ServerFrame();
    for (const int index : {0, 1}) {
      beforeClient(index);
      Client &client = index == 0 ? *a : *b;
      client.OnUpdate();
      client.OnUpdate();
    }
  }
  void Frame() {
    Frame([](int) {});
  }

  servertest::ServerClock clock;
  SessionTransportPair pair;
  std::unique_ptr<Server> server;
  // The players 3 and 4.
  std::unique_ptr<Client> a, b;
  std::string openFailure;

protected:
  // Runs for each client as soon as it has the server's formats, before
  // the server knows of it.
  virtual void Joined(Client &, int32_t /*player*/) {}

private:
  std::unique_ptr<Client> Join(int32_t player, NetworkManager *manager, bool creatorId) {
    pair.nextPlayer = player;
    auto client = std::make_unique<Client>(manager, RString("host"), RString());
    client->SetOwnPlayer(player);
    if (creatorId) client->SetCreatorId(player);
    const int formats = ReceiveServerFormats(*client);
    if (formats != NMTN - 4)
      openFailure += "client " + std::to_string(player) + " took " + std::to_string(formats) + " formats. ";
    Joined(*client, player);
    return client;
  }

  RString _previousName;
  bool _open = false;
};

} // namespace clienttest

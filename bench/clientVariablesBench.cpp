// 10,000 public variables of numbers and short strings published by one
// client and received by another: the client-side work alone (the encode
// into the sender's queue, then the receiver's decode, setting and handler
// run from that queue), and the whole way through a server over the tests'
// in-process transport pair. The aim is under 20 us per variable for the
// client-side work, so that a script's burst of a hundred publishes costs
// under 2 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkServer.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"

namespace {

const int CvbVariables = benchsmoke::Size(10000, 10);

// A client that keeps the server's formats and handles the rest as the
// endpoint does.
class CvbClient : public NetworkClientEndpoint {
public:
  using NetworkClientEndpoint::NetworkClientEndpoint;
  void HandleMessage(int32_t from, NetworkMessage *message, int32_t type) override {
    if (type == NMTMsgFormat) {
      GetServerFormats().Receive(static_cast<NetworkMessageMsgFormat &>(*message));
      return;
    }
    NetworkClientEndpoint::HandleMessage(from, message, type);
  }
};

class CvbServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  float GetAverageFrameDuration() const override { return 1e6f; }
};

// A server and clients 3 and 4 in "BRIEFING READ"; the receiver counts the
// variables with a handler of every name.
struct CvbSession {
  servertest::ServerClock clock;
  clienttest::SessionTransportPair pair;
  std::unique_ptr<NetworkServer> server;
  std::unique_ptr<CvbClient> sender, receiver;
  std::vector<RString> names;

  CvbSession() {
    GPlayerName = "Bench";
    server = std::make_unique<CvbServer>(nullptr, RString("b"), RString(), 32, 0);
    pair.LinkServer(clock.transport);
    sender = Join(3);
    receiver = Join(4);
    server->OnUpdate();
    server->SetServerState(NSSPlaying);
    for (int32_t player : {3, 4}) {
      server->SetPlayerState(player, NCSBriefingRead);
      server->GetPlayerInfo(player)->_messageQueue.Clear();
    }
    GameState &state = GlobalGameState();
    const GameValue handler = state.Evaluate("{cvbCount = cvbCount + 1}");
    for (int i = 0; i < CvbVariables; ++i) {
      names.push_back(RString(("cvbVar" + std::to_string(i)).c_str()));
      // Numbers and short strings, half each.
      if (i % 2) state.VarSet(names.back().Data(), GameValue(float(i)));
      else state.VarSet(names.back().Data(), GameValue(("v" + std::to_string(i)).c_str()));
      receiver->AddPublicVariableEventHandler(names.back(), handler);
    }
    state.VarSet("cvbCount", GameValue(0.0f));
    for (CvbClient *client : {sender.get(), receiver.get()}) {
      client->OnServerStateChanged(NSSPlaying);
      client->OnClientStateChanged(NCSBriefingRead);
      client->GetMessageQueue().Clear();
    }
  }
  std::unique_ptr<CvbClient> Join(int32_t player) {
    pair.nextPlayer = player;
    auto client = std::make_unique<CvbClient>(nullptr, RString("host"), RString());
    client->SetOwnPlayer(player);
    (void)clienttest::ReceiveServerFormats(*client);
    return client;
  }
  void PublishAll() {
    for (const RString &name : names) sender->PublicVariable(name);
  }
};

void BM_PublicVariablesClientSide(benchmark::State &state) {
  CvbSession session;
  for (auto _ : state) {
    session.PublishAll();
    AutoArray<NetworkQueuedMessage> &queue = session.sender->GetMessageQueue();
    for (const NetworkQueuedMessage &entry : queue)
      session.receiver->HandleMessage(1, entry.message.GetRef(), entry.type);
    queue.Clear();
  }
  state.counters["variables/s"] =
      benchmark::Counter(double(state.iterations()) * CvbVariables, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PublicVariablesClientSide)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(20));

void BM_PublicVariablesThroughTheServer(benchmark::State &state) {
  CvbSession session;
  for (auto _ : state) {
    session.PublishAll();
    // Frames until the sender's queue is empty and the server passed
    // everything on.
    for (int frame = 0; frame < 4096 && session.sender->GetMessageQueue().Size() > 0; ++frame) {
      session.sender->PrepareNextUpdate();
      session.server->OnUpdate();
      session.server->OnUpdate();
      std::vector<uint32_t> ids;
      for (const NetworkPendingMessage &pending : session.server->GetPendingMessages()) ids.push_back(pending.msgID);
      for (const uint32_t id : ids) session.server->OnSendComplete(id, true);
      session.receiver->OnUpdate();
      session.receiver->OnUpdate();
    }
    for (int frame = 0; frame < 64; ++frame) {
      session.server->OnUpdate();
      session.receiver->OnUpdate();
    }
  }
  const GameValue count = GlobalGameState().VarGet("cvbCount");
  state.counters["handled"] = count.GetData() ? double(count.GetData()->GetScalar()) : 0.0;
  state.counters["variables/s"] =
      benchmark::Counter(double(state.iterations()) * CvbVariables, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PublicVariablesThroughTheServer)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(5));

} // namespace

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
#include "tests/lib/Network/twoClientSession.hpp"

namespace {

const int CvbVariables = benchsmoke::Size(10000, 10);

using CvbClient = clienttest::FormatKeepingClient<>;

// A server and clients 3 and 4 in "BRIEFING READ"; the receiver counts the
// variables with a handler of every name.
struct CvbSession : clienttest::TwoClientSession<CvbClient> {
  CvbClient *sender = nullptr, *receiver = nullptr;
  std::vector<RString> names;
  bool open = false;

  CvbSession() {
    Options options;
    options.entry = clienttest::ClientEntry::StateChanged;
    options.playerName = "Bench";
    options.sessionName = "b";
    open = Open(options);
    if (!open) return;
    sender = a.get();
    receiver = b.get();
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
  }
  void PublishAll() {
    for (const RString &name : names) sender->PublicVariable(name);
  }
};

// Whether the session opened; a benchmark without one stops with the
// reason.
bool Opened(const CvbSession &session, benchmark::State &state) {
  if (!session.open) state.SkipWithError(session.openFailure.c_str());
  return session.open;
}

void BM_PublicVariablesClientSide(benchmark::State &state) {
  CvbSession session;
  if (!Opened(session, state)) return;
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
  if (!Opened(session, state)) return;
  for (auto _ : state) {
    session.PublishAll();
    // Frames until the sender's queue is empty and the server passed
    // everything on.
    for (int frame = 0; frame < 4096 && session.sender->GetMessageQueue().Size() > 0; ++frame) {
      session.sender->PrepareNextUpdate();
      session.ServerFrame();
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

// The server's send loop for 32 players and 2,000 objects of another
// player, each with fresh updates of its three classes every frame and
// random errors against what the players last received, in frames per
// second; beside it std::sort of 6,000 random floats for each of the 32
// players (the size of a player's candidate list). The aim is the loop
// within 4 times the sorts. The updates' acceptance and the transport's
// completions between the frames are not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lib/Network/networkServer.hpp"
#include "lib/Soldiers/manMessages.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace {

constexpr int32_t LoopPlayers = 32;
constexpr int32_t LoopObjects = 2000;
constexpr int32_t LoopOwner = 3;

// A position update whose error against any other the benchmark sets.
class LoopUpdate : public NetworkMessageUpdatePositionMan {
public:
  float CalculateError(const NetworkMessage &) const override { return error; }
  float CalculateErrorDt(const NetworkMessage &, float) const override { return 0.0f; }
  float error = 0;
};

class LoopServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  // A frame of 50 ms.
  float GetAverageFrameDuration() const override { return 50.0f; }
};

struct LoopWorld {
  servertest::ServerClock clock;
  LoopServer server{nullptr, RString("bench"), RString(), LoopPlayers + 2, 0};
  // Two updates per object and class, used in turn.
  std::vector<Ref<LoopUpdate>> updates;
  std::mt19937 random{7};
  int32_t time = 0;
  int frame = 0;

  LoopWorld() {
    server.AddPlayerInfo(LoopOwner, false, RString("Owner"));
    for (int32_t player = 4; player < 4 + LoopPlayers; ++player) {
      server.AddPlayerInfo(player, false, RString(("Player" + std::to_string(player)).c_str()));
      server.SetPlayerState(player, NCSBriefingRead);
      server.GetPlayerInfo(player)->cameraPosition = Vector3P(0, 0, 0);
    }
    server.SetServerState(NSSPlaying);
    std::uniform_real_distribution<float> place(-200.0f, 200.0f);
    for (int32_t id = 1; id <= LoopObjects; ++id) {
      server.CreateObjectInfo(NetworkId{LoopOwner, id}, LoopOwner, nullptr, -1);
      const Vector3P at(place(random), 0, place(random));
      for (int k = 0; k < 2 * NMCUpdateN; ++k) {
        Ref<LoopUpdate> update(new LoopUpdate);
        update->objectPosition = at;
        update->encodedSize = 40;
        updates.push_back(update);
      }
    }
  }
  // Fresh updates of every class with new errors; the transport reports
  // every message of the last frame delivered.
  void NextFrame() {
    std::uniform_real_distribution<float> error(0.0f, 50.0f);
    ++frame;
    ++time;
    for (int32_t id = 1; id <= LoopObjects; ++id)
      for (int32_t cls = 0; cls < NMCUpdateN; ++cls) {
        LoopUpdate &update = *updates[size_t((id - 1) * 2 * NMCUpdateN + cls * 2 + frame % 2)];
        update.time = time;
        update.error = error(random);
        server.UpdateObject(NetworkId{LoopOwner, id}, LoopOwner, &update, NMTUpdatePositionMan, cls);
      }
    std::vector<uint32_t> ids;
    for (const NetworkPendingMessage &pending : server.GetPendingMessages()) ids.push_back(pending.msgID);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const uint32_t id : ids) server.OnSendComplete(id, true);
    for (NetworkPlayerInfo &player : server.GetPlayers()) player._messageQueue.Clear();
    clock.transport->calls.clear();
  }
};

void BM_ServerSendLoop(benchmark::State &state) {
  LoopWorld world;
  // The first frames send every object once (never sent ranks first).
  for (int warm = 0; warm < 3; ++warm) {
    world.NextFrame();
    world.server.SendMessages();
  }
  int64_t frames = 0, candidates = 0;
  for (auto _ : state) {
    state.PauseTiming();
    world.NextFrame();
    state.ResumeTiming();
    world.server.SendMessages();
    ++frames;
  }
  // The candidates one player ranks in a frame, for the comparison.
  NetworkServer::UpdateCandidates list;
  world.server.RankUpdates(list, *world.server.GetPlayerInfo(4));
  candidates = list.Size();
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["candidates/player"] = double(candidates);
}
BENCHMARK(BM_ServerSendLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortOfThePlayersCandidateErrors(benchmark::State &state) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> error(0.0f, 50.0f);
  std::vector<float> errors(size_t(LoopObjects * NMCUpdateN));
  std::vector<float> sorted(errors.size());
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (float &value : errors) value = error(random);
    state.ResumeTiming();
    for (int32_t player = 0; player < LoopPlayers; ++player) {
      sorted = errors;
      std::sort(sorted.begin(), sorted.end(), std::greater<float>());
      benchmark::DoNotOptimize(sorted.data());
    }
    ++frames;
  }
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SortOfThePlayersCandidateErrors)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// UpdateTopology with 64 players, each reporting a random half of the others
// (seeded), beside the clique cover alone on the same symmetric matrix. The
// server's own work (matrix, symmetric matrix, sorting, payloads) should
// cost at most twice the cover.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "El/Common/cliques.hpp"
#include "lib/NetTransport/directChannel.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/voiceServer.hpp"

namespace {

constexpr int ServerBenchPlayers = 64;

// Takes the Cliques messages as a channel would, without a partner.
class ServerBenchEnd : public DirectChannel {
public:
  void Send(NetMessage *message, bool) override { benchmark::DoNotOptimize(message->GetData()); }
};

class ServerBenchServer : public VoNServer {
public:
  using VoNServer::VoNServer;
  Ref<NetChannel> GetChannel(uint32_t) override { return end; }
  Ref<ServerBenchEnd> end = new ServerBenchEnd;
};

// The reports: player i (id 10 + i) reaches reports[i].
std::vector<std::vector<int32_t>> ServerBenchReports() {
  std::mt19937 random(1234);
  std::vector<std::vector<int32_t>> reports(ServerBenchPlayers);
  for (int i = 0; i < ServerBenchPlayers; ++i)
    for (int j = 0; j < ServerBenchPlayers; ++j)
      if (j != i && (random() & 1)) reports[size_t(i)].push_back(10 + j);
  return reports;
}

void ServerBenchReport(VoNServer &server, uint32_t id, const std::vector<int32_t> &reached) {
  const std::vector<uint8_t> payload = WriteVoNConnectivity(reached);
  std::vector<uint8_t> bytes(VoNControlHeaderSize + payload.size());
  WriteVoNControlMessage(bytes, id, VoNControlConnectivity, payload);
  Ref<NetMessage> message = new NetMessage(int(NetDatagram::HeaderSize + bytes.size()));
  message->SetData(bytes.data(), int(bytes.size()));
  message->ChangeFlags(0xFFFF, MSG_VOICE | MSG_GUARANTEED);
  VoNServer::OnControlMessage(message, 0, &server);
}

void BM_VoiceServerUpdateTopology(benchmark::State &state) {
  StartNetMessagePool();
  Ref<ServerBenchServer> server = new ServerBenchServer(nullptr);
  const std::vector<std::vector<int32_t>> reports = ServerBenchReports();
  for (int i = 0; i < ServerBenchPlayers; ++i) {
    server->SetVoicePartners(uint32_t(10 + i), {});
    ServerBenchReport(*server, uint32_t(10 + i), reports[size_t(i)]);
  }
  for (auto _ : state) {
    // One more report marks the topology changed, as a client's would.
    state.PauseTiming();
    ServerBenchReport(*server, 10, reports[0]);
    state.ResumeTiming();
    benchmark::DoNotOptimize(server->UpdateTopology());
  }
}
BENCHMARK(BM_VoiceServerUpdateTopology);

void BM_VoiceServerFindCliquesAlone(benchmark::State &state) {
  const std::vector<std::vector<int32_t>> reports = ServerBenchReports();
  // Ids descending as the server orders them, the host last.
  const int n = ServerBenchPlayers + 1;
  std::vector<uint8_t> reported(size_t(n) * size_t(n), 0);
  for (int i = 0; i < ServerBenchPlayers; ++i)
    for (int32_t id : reports[size_t(i)]) reported[size_t(ServerBenchPlayers - 1 - i) * size_t(n) + size_t(ServerBenchPlayers - 1 - (id - 10))] = 1;
  ConnectivityMatrix sym(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      sym.Set(i, j, i == j || i == n - 1 || j == n - 1 ||
                        (reported[size_t(i) * size_t(n) + size_t(j)] && reported[size_t(j) * size_t(n) + size_t(i)]));
  for (auto _ : state) {
    CliqueGroups groups;
    sym.FindCliques(groups);
    benchmark::DoNotOptimize(groups.Size());
  }
}
BENCHMARK(BM_VoiceServerFindCliquesAlone);

} // namespace

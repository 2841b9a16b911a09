// One message cycle through the pool (new, 200 data bytes, release) beside
// malloc (224) + memcpy + free; the pool takes a lock and a table look-up
// and should stay within twice the allocator. The CRC of a 1462-byte
// datagram beside zlib's crc32 over the same bytes (the same call).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/NetTransport/netDatagram.hpp"
#include "lib/NetTransport/netMessagePool.hpp"

namespace {

void BM_NetPoolCycle(benchmark::State &state) {
  Ref<NetMessagePool> pool = new NetMessagePool();
  std::vector<uint8_t> data(200, 0x41);
  for (auto _ : state) {
    Ref<NetMessage> m = pool->NewMessage(200);
    m->SetData(data.data(), 200);
    benchmark::DoNotOptimize(m->GetData());
    pool->ReleaseMessage(m);
  }
}
BENCHMARK(BM_NetPoolCycle);

void BM_NetMallocCycle(benchmark::State &state) {
  std::vector<uint8_t> data(200, 0x41);
  for (auto _ : state) {
    auto *block = static_cast<uint8_t *>(std::malloc(224));
    std::memcpy(block + 24, data.data(), 200);
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
}
BENCHMARK(BM_NetMallocCycle);

std::vector<uint8_t> NetBenchDatagram() {
  std::vector<uint8_t> bytes(1462);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 31 + 7);
  NetDatagram::WriteU16(bytes.data(), 1462);
  return bytes;
}

void BM_NetDatagramCrc(benchmark::State &state) {
  const std::vector<uint8_t> bytes = NetBenchDatagram();
  for (auto _ : state) benchmark::DoNotOptimize(NetDatagram::Crc(bytes.data(), 1462));
  state.SetBytesProcessed(int64_t(state.iterations()) * 1462);
}
BENCHMARK(BM_NetDatagramCrc);

void BM_NetZlibCrc(benchmark::State &state) {
  const std::vector<uint8_t> bytes = NetBenchDatagram();
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, bytes.data(), 1462));
  state.SetBytesProcessed(int64_t(state.iterations()) * 1462);
}
BENCHMARK(BM_NetZlibCrc);

} // namespace

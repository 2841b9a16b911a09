// The check of a cached mission file of 64 MiB (its size, then its CRC-32
// read through a fixed buffer), in MB/s. Beside it, in the same run, the
// system's cksum over the same file: the same polynomial, most significant
// bit first, a speed peer only (it appends the length and starts from 0).
// Both are timed by the clock on the wall: cksum's work is a child's, not
// this process's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "El/Common/crc32.hpp"
#include "bench/benchSmoke.hpp"
#include "bench/quietChild.hpp"
#include "lib/Network/customFiles.hpp"
#include "tests/support/tempDir.hpp"

namespace {

const int64_t CmbFileSize = benchsmoke::Size<int64_t>(int64_t(64) << 20, int64_t(1) << 20);

// The file, written once, with its CRC.
struct CmbFile {
  CmbFile() {
    std::string bytes(size_t(CmbFileSize), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 2654435761u) >> 13);
    path = dir.Write("mission.pbo", bytes);
    CRCCalculator calculator;
    crc = calculator.CRC(bytes.data(), int32_t(bytes.size()));
  }
  testsupport::TempDir dir;
  std::string path;
  uint32_t crc = 0;
};

CmbFile &File() {
  static CmbFile file;
  return file;
}

void BM_CachedMissionCheck(benchmark::State &state) {
  CmbFile &file = File();
  for (auto _ : state) {
    const bool matches = CachedMissionMatches(file.path.c_str(), int32_t(CmbFileSize), 0, int32_t(file.crc));
    if (!matches) state.SkipWithError("the cached mission does not match");
    benchmark::DoNotOptimize(matches);
  }
  state.SetBytesProcessed(state.iterations() * CmbFileSize);
}
BENCHMARK(BM_CachedMissionCheck)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(benchsmoke::MinTime(1.0));

void BM_Cksum(benchmark::State &state) {
  CmbFile &file = File();
  const std::string folder = file.dir.Path().string();
  const std::string registry = folder + "/registry";
  for (auto _ : state) {
    if (!benchsupport::RunQuietChild({"cksum", file.path}, folder, registry)) {
      state.SkipWithError("cksum could not be run");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * CmbFileSize);
}
BENCHMARK(BM_Cksum)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(benchsmoke::MinTime(1.0));

} // namespace

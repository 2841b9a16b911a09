// The check of a cached mission file of 64 MiB (its size, then its CRC-32
// read through a fixed buffer), in MB/s. Beside it, in the same run, the
// system's cksum over the same file: the same polynomial, most significant
// bit first, a speed peer only (it appends the length and starts from 0).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>
#include <vector>

#include "El/Common/crc32.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Network/customFiles.hpp"
#include "tests/support/tempDir.hpp"

extern char **environ;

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
BENCHMARK(BM_CachedMissionCheck)->Unit(benchmark::kMillisecond)->MinTime(benchsmoke::MinTime(1.0));

void BM_Cksum(benchmark::State &state) {
  CmbFile &file = File();
  std::vector<char *> argv{const_cast<char *>("cksum"), const_cast<char *>(file.path.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cksum", &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cksum could not be started");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  state.SetBytesProcessed(state.iterations() * CmbFileSize);
}
BENCHMARK(BM_Cksum)->Unit(benchmark::kMillisecond)->MinTime(benchsmoke::MinTime(1.0));

} // namespace

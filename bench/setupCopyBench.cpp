// The installer's copy worker on a 256 MB file: a gzip entry of a payload
// volume (inflated through the gzip member stream, CRC-checked, written in
// 256 KiB blocks) beside `zcat f > out`, a stored entry beside `cp`, and the
// file CRC alone. Counter: MB/s of installed bytes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "El/Common/crc32.hpp"
#include "Es/Platform/sysSync.hpp"
#include "Setup/installSteps.hpp"
#include "Setup/payload.hpp"
#include "bench/benchSmoke.hpp"

// One set of input files, built on first use and shared by the benchmarks, feeds three kinds of
// work: copies through the installer's own worker, the same jobs done by child processes, and a
// checksum over the bytes in memory. Each benchmark fetches the shared files before its timed
// loop, so building them is never measured. The children are started with the environment declared
// here.
extern char **environ;

namespace fs = std::filesystem;

namespace {

// Both sizes are whole multiples of 0x40000 bytes (1024 blocks or 4), which BM_FileCrc needs
// because it adds full blocks with no shorter tail.
constexpr size_t DataSize = benchsmoke::Size(size_t(256) << 20, size_t(1) << 20);

// Copies the value's bytes in the machine's own order.
void AppendU32(std::string &out, uint32_t value) { out.append(reinterpret_cast<const char *>(&value), 4); }

struct Fixture {
  fs::path root;
  std::string data;
  std::string gzipFile, plainFile;
  uint32_t crc = 0;

  Fixture() {
    char tmpl[] = "/tmp/setup-bench-XXXXXX";
    root = mkdtemp(tmpl);
    // Text-like bytes that deflate about three to one.
    data.resize(DataSize);
    // The fixed seed gives the same data, and so the same compression work, in every run.
    std::mt19937 random(11);
    // The mask 7 below picks among exactly these eight words, so the count and the mask must
    // change together.
    static const char words[][8] = {"alpha ", "beta ", "gamma ", "delta\n", "model ", "class ", "x = 1;", "{ }\n"};
    for (size_t at = 0; at < DataSize;) {
      const char *word = words[random() & 7];
      for (size_t i = 0; word[i] && at < DataSize; ++i) data[at++] = word[i];
      if ((random() & 3) == 0 && at < DataSize) data[at++] = char('0' + random() % 10);
    }
    // Taken over the unpacked bytes: both entries install the same content, so one checksum serves
    // both copies.
    crc = Setup::FileCrc(data.data(), data.size());
    const std::string packed = Gzip(data);
    gzipFile = (root / "big.bin.gz").string();
    plainFile = (root / "big.bin").string();
    std::ofstream(gzipFile, std::ios::binary) << packed;
    std::ofstream(plainFile, std::ios::binary) << data;
    // Volume 1 as a stored bank holding both entries.
    std::string header;
    // A record is the name, a zero byte and five 32-bit numbers, with the stored length in the
    // second and the fifth. For the gzip entry that is the packed length.
    for (const auto &[name, size] : {std::pair<std::string, size_t>{"big.bin.gz", packed.size()},
                                     std::pair<std::string, size_t>{"big.bin", data.size()}}) {
      header += name;
      header += '\0';
      AppendU32(header, 0);
      AppendU32(header, uint32_t(size));
      AppendU32(header, 0);
      AppendU32(header, 0);
      AppendU32(header, uint32_t(size));
    }
    // A closing record with an empty name: 1 zero byte plus 5 numbers of 4 bytes makes 21.
    header.append(21, '\0');
    std::ofstream volume(root / "setup01.bin", std::ios::binary);
    // The bodies must follow in the order of their records, which give lengths but no positions.
    volume << header << packed << data;
  }
  ~Fixture() { fs::remove_all(root); }

  static std::string Gzip(const std::string &bytes) {
    z_stream z{};
    // 15 asks for a 32 KB window, and the added 16 for a gzip header and trailer instead of the
    // zlib ones.
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets the single deflate call finish the stream; the string is then
    // cut to the bytes written.
    std::string out(deflateBound(&z, uLong(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
  }
};

Fixture &Shared() {
  static Fixture fixture;
  return fixture;
}

// Runs argv with standard output into a file; its exit status.
int Run(std::vector<std::string> args, const std::string &output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty()) posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Stays -1 when the spawn fails, so callers see a nonzero result. Otherwise it is the raw wait
  // status, where an exit code of 1 reads as 256.
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

// Times a whole copy, from a new setup object until the worker is seen to stop. The 1 ms polling
// can add about that much to each copy.
void CopyEntry(benchmark::State &state, const char *entry) {
  Fixture &fixture = Shared();
  const std::string destination = (fixture.root / "installed.bin").string();
  for (auto _ : state) {
    Setup::SetupObject setup;
    setup.SetSourceFolder(fixture.root.string());
    setup.volumes.loaded = true; // no trailer: volume 1 is setup01.bin
    Setup::SetupFileItem item;
    item.source = entry;
    item.volume = 1;
    if (!setup.StartCopyFile({}, destination, entry, fixture.crc, true, item)) state.SkipWithError("not started");
    while (setup.IsCopying()) Platform::Sleep(1);
    std::string error;
    if (setup.GetCopyError(error)) state.SkipWithError(error.c_str());
  }
  state.counters["MB/s"] = benchmark::Counter(double(DataSize) / 1e6 * double(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

void BM_CopyGzipEntry(benchmark::State &state) { CopyEntry(state, "big.bin.gz"); }
void BM_CopyStoredEntry(benchmark::State &state) { CopyEntry(state, "big.bin"); }

void BM_ZcatToFile(benchmark::State &state) {
  Fixture &fixture = Shared();
  for (auto _ : state)
    if (Run({"zcat", fixture.gzipFile}, (fixture.root / "zcat.out").string()) != 0) state.SkipWithError("zcat failed");
  state.counters["MB/s"] = benchmark::Counter(double(DataSize) / 1e6 * double(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

void BM_CpFile(benchmark::State &state) {
  Fixture &fixture = Shared();
  for (auto _ : state)
    if (Run({"cp", fixture.plainFile, (fixture.root / "cp.out").string()}, "") != 0) state.SkipWithError("cp failed");
  state.counters["MB/s"] = benchmark::Counter(double(DataSize) / 1e6 * double(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

void BM_FileCrc(benchmark::State &state) {
  Fixture &fixture = Shared();
  CRCCalculator calculator;
  for (auto _ : state) {
    calculator.Reset();
    for (size_t at = 0; at < DataSize; at += 0x40000) calculator.Add(fixture.data.data() + at, 0x40000);
    // Adding zero bytes reads the running checksum, and handing it on keeps the compiler from
    // dropping the loop.
    benchmark::DoNotOptimize(calculator.Add(nullptr, 0));
  }
  state.counters["MB/s"] = benchmark::Counter(double(DataSize) / 1e6 * double(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

} // namespace

// The work runs outside the benchmark's own thread, so wall time is the measure here; the checksum
// row runs on that thread and keeps the default CPU time.
BENCHMARK(BM_CopyGzipEntry)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3))->UseRealTime();
BENCHMARK(BM_ZcatToFile)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3))->UseRealTime();
BENCHMARK(BM_CopyStoredEntry)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3))->UseRealTime();
BENCHMARK(BM_CpFile)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3))->UseRealTime();
BENCHMARK(BM_FileCrc)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));

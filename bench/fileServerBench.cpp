// File server throughput beside plain positioned reads (pread through the
// platform layer) on the same files:
//  - Sequential: a 256 MB file (FILESERVER_BENCH_MB) read front to back in
//    64 KB stream reads through the server (each 4 KB page read into the
//    page store), and the same file read with 4 KB and 64 KB positioned
//    reads;
//  - Random: 4 KB pages picked at random over 1,000 files
//    (FILESERVER_BENCH_FILES) of 64 KB, each read opening the file's handle
//    through the server (handle and page caches in play), beside positioned
//    reads on descriptors opened once. Every page is read once before
//    timing, so the timed reads are those of a warm server.
// The files are written once into a folder under TMPDIR (or /tmp) and
// removed at exit. The first pass of the sequential read fills the host's
// page cache, so the numbers compare the read paths, not the disk.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "El/FileServer/fileServerST.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "Es/Platform/files.hpp"
#include "bench/benchSmoke.hpp"

namespace {

size_t Setting(const char *name, size_t fallback) {
  const char *text = std::getenv(name);
  long long value = text ? std::atoll(text) : 0;
  return value > 0 ? size_t(value) : fallback;
}

const size_t BigFileSize = Setting("FILESERVER_BENCH_MB", 256) << 20;
const int SmallFileCount = int(Setting("FILESERVER_BENCH_FILES", 1000));
constexpr size_t SmallFileSize = 64u << 10;
constexpr uint32_t Page = 4096;

class BenchFiles {
public:
  BenchFiles() {
    const char *tmp = std::getenv("TMPDIR");
    std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
    _folder = base / ("fileserver_bench_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(_folder);

    std::vector<char> chunk(1u << 20);
    std::mt19937 random(1);
    for (auto &c : chunk) c = static_cast<char>(random());
    big = (_folder / "big.bin").string();
    Platform::FileHandle file = Platform::OpenWrite(big);
    for (size_t written = 0; written < BigFileSize; written += chunk.size()) {
      chunk[0] = static_cast<char>(written >> 20); // no two megabytes alike
      Platform::WriteFile(file, chunk.data(), chunk.size());
    }
    Platform::CloseFile(file);

    for (int i = 0; i < SmallFileCount; ++i) {
      std::string name = (_folder / ("small" + std::to_string(i) + ".bin")).string();
      Platform::WriteFileAtomic(name, chunk.data() + (i * 997) % (chunk.size() - SmallFileSize), SmallFileSize);
      small.push_back(name);
    }
  }
  ~BenchFiles() {
    std::error_code error;
    std::filesystem::remove_all(_folder, error);
  }

  std::string big;
  std::vector<std::string> small;

private:
  std::filesystem::path _folder;
};

BenchFiles &Files() {
  static BenchFiles files;
  return files;
}

// Installs the process's server as the global file functions.
FileServerST &Server() {
  FileServerST &server = TheFileServer();
  server.Start();
  return server;
}

void BM_SequentialFileServer(benchmark::State &state) {
  const std::string &name = Files().big;
  FileServerST &server = Server();
  std::vector<char> buffer(64u << 10);
  uint64_t sum = 0;
  for (auto _ : state) {
    QIFStream in;
    in.Open(name.c_str());
    while (int got = in.Read(buffer.data(), static_cast<int>(buffer.size()))) sum += buffer[got - 1];
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BigFileSize));
  server.FlushCache();
}

void BM_SequentialPread(benchmark::State &state) {
  const size_t chunk = static_cast<size_t>(state.range(0));
  Platform::FileHandle file = Platform::OpenRead(Files().big);
  std::vector<char> buffer(chunk);
  uint64_t sum = 0;
  for (auto _ : state) {
    for (uint64_t offset = 0; offset < BigFileSize; offset += chunk) {
      int64_t got = Platform::ReadFileAt(file, buffer.data(), chunk, offset);
      if (got > 0) sum += buffer[size_t(got) - 1];
    }
  }
  Platform::CloseFile(file);
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BigFileSize));
}

// The same picks for both random benchmarks: (file, page).
std::vector<std::pair<int, uint32_t>> RandomPicks() {
  std::vector<std::pair<int, uint32_t>> picks(1 << 16);
  std::mt19937 random(7);
  for (auto &pick : picks)
    pick = {int(random() % SmallFileCount), uint32_t(random() % (SmallFileSize / Page)) * Page};
  return picks;
}

void BM_Random4KFileServer(benchmark::State &state) {
  const auto &names = Files().small;
  FileServerST &server = Server();
  auto picks = RandomPicks();
  for (const auto &name : names) {
    FileServerHandle handle = server.OpenReadHandle(name.c_str());
    for (uint32_t page = 0; page < SmallFileSize; page += Page) server.ReadPage(handle, page, Page);
    server.CloseReadHandle(name.c_str(), handle);
  }
  size_t next = 0;
  uint64_t sum = 0;
  for (auto _ : state) {
    const auto &pick = picks[next++ % picks.size()];
    const char *name = names[pick.first].c_str();
    FileServerHandle handle = server.OpenReadHandle(name);
    StreamBlock block = server.ReadPage(handle, pick.second, Page);
    if (block.length) sum += block.buffer->Data()[block.length - 1];
    server.CloseReadHandle(name, handle);
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(int64_t(state.iterations()) * Page);
  server.FlushCache();
}

void BM_Random4KPread(benchmark::State &state) {
  const auto &names = Files().small;
  std::vector<Platform::FileHandle> files;
  for (const auto &name : names) files.push_back(Platform::OpenRead(name));
  auto picks = RandomPicks();
  size_t next = 0;
  char buffer[Page];
  uint64_t sum = 0;
  for (auto _ : state) {
    const auto &pick = picks[next++ % picks.size()];
    int64_t got = Platform::ReadFileAt(files[size_t(pick.first)], buffer, Page, pick.second);
    if (got > 0) sum += buffer[got - 1];
  }
  for (auto file : files) Platform::CloseFile(file);
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(int64_t(state.iterations()) * Page);
}

} // namespace

BENCHMARK(BM_SequentialFileServer)->Unit(benchmark::kMillisecond)->MinTime(benchsmoke::MinTime(2.0));
BENCHMARK(BM_SequentialPread)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond)->MinTime(benchsmoke::MinTime(2.0));
BENCHMARK(BM_Random4KFileServer)->MinTime(benchsmoke::MinTime(1.0));
BENCHMARK(BM_Random4KPread)->MinTime(benchsmoke::MinTime(1.0));

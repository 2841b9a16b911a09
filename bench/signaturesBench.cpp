// Hashing speed of the data-signature code on a 256 MB file:
//  - GetHash: DataSignatures::GetHash through the file server (4 KB stream
//    reads, each page read into the page store);
//  - BankHashCheck: a whole check of a 256 MB stored bank written by the bank
//    writer, loaded into the bank list;
//  - Sha1sum: the sha1sum program checking the same file (quietly, -c);
//  - Sha1Memory: the provider's SHA-1 over a buffer in memory, the bound the
//    first two can reach.
// The files are written once into a folder under TMPDIR (or /tmp) and
// removed at exit; the first pass fills the host's page cache.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "El/FileServer/fileServerST.hpp"
#include "El/QStream/bankPacker.hpp"
#include "El/QStream/dataSignatures.hpp"
#include "El/QStream/qbankList.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/process.hpp"
#include "bench/benchSmoke.hpp"

namespace {

constexpr size_t BigFileSize = 256u << 20;
constexpr int BankFiles = 16;

std::string Hex(const DataSignatureBytes &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < bytes.Size(); ++i) {
    auto b = static_cast<uint8_t>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

class BenchFiles {
public:
  BenchFiles() {
    const char *tmp = std::getenv("TMPDIR");
    std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
    folder = base / ("signatures_bench_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder / "src");

    std::vector<char> chunk(1u << 20);
    std::mt19937 random(1);
    for (auto &c : chunk) c = static_cast<char>(random());
    big = (folder / "big.bin").string();
    Platform::FileHandle file = Platform::OpenWrite(big);
    for (size_t written = 0; written < BigFileSize; written += chunk.size()) {
      chunk[0] = static_cast<char>(written >> 20);
      Platform::WriteFile(file, chunk.data(), chunk.size());
    }
    Platform::CloseFile(file);

    // The bank's sources: 16 files of 16 MB.
    for (int i = 0; i < BankFiles; ++i) {
      std::string name = (folder / "src" / ("part" + std::to_string(i) + ".bin")).string();
      Platform::FileHandle part = Platform::OpenWrite(name);
      for (size_t written = 0; written < BigFileSize / BankFiles; written += chunk.size()) {
        chunk[1] = static_cast<char>(i);
        Platform::WriteFile(part, chunk.data(), chunk.size());
      }
      Platform::CloseFile(part);
    }
    BankPacker packer;
    bank = (folder / "big.pbo").string();
    (void)packer.CreateBank(bank.c_str(), (folder / "src").string().c_str(), false, true, nullptr, nullptr,
                            nullptr, 0, nullptr, 0);

    DataSignatureBytes hash;
    (void)DataSignatures::GetHash(hash, big.c_str());
    check = (folder / "check.txt").string();
    std::string line = Hex(hash) + "  " + big + "\n";
    Platform::WriteFileAtomic(check, line.data(), line.size());
  }
  ~BenchFiles() {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }

  std::filesystem::path folder;
  std::string big;
  std::string bank;
  std::string check;
};

BenchFiles &Files() {
  static BenchFiles files;
  return files;
}

FileServerST &Server() {
  FileServerST &server = TheFileServer();
  server.Start();
  return server;
}

void BM_GetHash(benchmark::State &state) {
  const std::string &name = Files().big;
  FileServerST &server = Server();
  for (auto _ : state) {
    DataSignatureBytes hash;
    if (!DataSignatures::GetHash(hash, name.c_str())) state.SkipWithError("GetHash failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BigFileSize));
  server.FlushCache();
}

void BM_BankHashCheck(benchmark::State &state) {
  FileServerST &server = Server();
  std::string folder = Files().folder.string() + "/";
  GFileBanks.ClearBanks();
  if (GFileBanks.Load(folder.c_str(), "", "big", false).IsEmpty()) {
    state.SkipWithError("bank not loaded");
    return;
  }
  for (auto _ : state) {
    BankHashCheck check(0);
    while (!check.Process()) {
    }
    if (!check.Finish()) state.SkipWithError("hash check failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BigFileSize));
  GFileBanks.ClearBanks();
  server.FlushCache();
}

void BM_Sha1sum(benchmark::State &state) {
  const std::string &check = Files().check;
  for (auto _ : state) {
    Platform::Process process;
    if (!Platform::SpawnProcess("sha1sum", {"--status", "-c", check}, process)) {
      state.SkipWithError("sha1sum is not available");
      return;
    }
    uint32_t code = 1;
    Platform::WaitProcess(process, Platform::WaitInfinite, code);
    if (code != 0) state.SkipWithError("sha1sum disagrees");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BigFileSize));
}

void BM_Sha1Memory(benchmark::State &state) {
  std::vector<char> buffer(16u << 20, 'x');
  for (auto _ : state) {
    SHA1Hasher hasher;
    hasher.Add(buffer.data(), static_cast<uint32_t>(buffer.size()));
    DataSignatureBytes hash;
    benchmark::DoNotOptimize(hasher.GetHash(hash));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

} // namespace

// Wall-clock time throughout: sha1sum runs in a child process.
BENCHMARK(BM_GetHash)->Unit(benchmark::kMillisecond)->MinTime(benchsmoke::MinTime(2.0))->UseRealTime();
BENCHMARK(BM_BankHashCheck)->Unit(benchmark::kMillisecond)->MinTime(benchsmoke::MinTime(2.0))->UseRealTime();
BENCHMARK(BM_Sha1sum)->Unit(benchmark::kMillisecond)->MinTime(benchsmoke::MinTime(2.0))->UseRealTime();
BENCHMARK(BM_Sha1Memory)->Unit(benchmark::kMillisecond)->UseRealTime();

// The CRC of a 50 MiB file as the custom file lists take it (FileCRC: the
// file read in 64 KB blocks, CRC-32/BZIP2), in bytes per second. Beside it,
// in the same run, zlib's crc32 over the same file read the same way: the
// other bit order of the polynomial, but the same table-driven work.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "lib/Network/customFiles.hpp"
#include "tests/support/tempDir.hpp"

namespace {

constexpr size_t FcbFileSize = size_t(50) << 20;

// The file, written once into a temporary folder.
struct FcbFile {
  FcbFile() {
    std::string bytes(FcbFileSize, '\0');
    uint32_t x = 0x12345678u;
    for (char &b : bytes) {
      x = x * 1664525u + 1013904223u;
      b = char(x >> 24);
    }
    path = folder.Write("custom.bin", bytes);
  }
  testsupport::TempDir folder;
  std::string path;
};

const FcbFile &FcbTheFile() {
  static const FcbFile file;
  return file;
}

void BM_FileCRC(benchmark::State &state) {
  const std::string &path = FcbTheFile().path;
  for (auto _ : state) benchmark::DoNotOptimize(FileCRC(path.c_str()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FcbFileSize));
}

void BM_ZlibCrc32File(benchmark::State &state) {
  const std::string &path = FcbTheFile().path;
  std::vector<unsigned char> block(FileCRCBlockSize);
  for (auto _ : state) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const Platform::FileHandle file = Platform::OpenRead(path);
    for (;;) {
      const int64_t read = Platform::ReadFile(file, block.data(), block.size());
      if (read <= 0) break;
      crc = crc32(crc, block.data(), uInt(read));
    }
    Platform::CloseFile(file);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FcbFileSize));
}

} // namespace

BENCHMARK(BM_FileCRC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32File)->Unit(benchmark::kMillisecond);

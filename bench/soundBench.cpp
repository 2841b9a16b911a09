// Decoding of delta-packed sounds held in memory, read front to back in
// 64 KB pieces (the running value carries over between pieces), beside
// memcpy of the same decoded size. Bytes processed are decoded bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "El/SoundFile/soundFile.hpp"

namespace {

constexpr size_t StoredSize = 4u << 20;
constexpr int Piece = 65536;

// Builds the sound as a file image: four magic bytes, the pack byte, three zero bytes, the raw
// WaveFormat, then the packed data, which ReadPackedSound parses from memory.
Ref<WaveStream> PackedSound(int pack) {
  // The explicit length keeps the trailing zero byte, which a plain C string would drop.
  std::string file("WSS\0", 4);
  file.push_back(static_cast<char>(pack));
  file.append(3, '\0');
  WaveFormat format;
  format.formatTag = WaveFormatPcm;
  format.channels = 1;
  format.samplesPerSec = 22050;
  format.avgBytesPerSec = 44100;
  format.blockAlign = 2;
  format.bitsPerSample = 16;
  file.append(reinterpret_cast<const char *>(&format), sizeof(format));
  std::mt19937 random(3);
  // The subtraction wraps in unsigned arithmetic, but the cast keeps the low byte: a remainder of
  // 0 is stored as 0xF1, or -15, so values run from -15 to 15.
  for (size_t i = 0; i < StoredSize; ++i) file.push_back(static_cast<char>(random() % 31 - 15));
  Ref<FileBufferMemory> buffer = new FileBufferMemory(static_cast<int32_t>(file.size()));
  std::memcpy(buffer->GetWritableData(), file.data(), file.size());
  QIStreamDataSource in;
  in.AttachSource(buffer);
  return ReadPackedSound(in);
}

void BM_DecodePacked(benchmark::State &state) {
  Ref<WaveStream> sound = PackedSound(static_cast<int>(state.range(0)));
  std::vector<char> out(Piece);
  uint32_t size = sound->GetSize();
  for (auto _ : state) {
    for (uint32_t offset = 0; offset < size; offset += Piece) sound->GetData(out.data(), int(offset), Piece);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void BM_MemcpyDecodedSize(benchmark::State &state) {
  // Pack 8 holds a 16-bit sample per byte, so 4 MB decodes to 8 MB; pack 4 holds two, giving 16
  // MB.
  size_t size = StoredSize * static_cast<size_t>(state.range(0) == 8 ? 2 : 4);
  std::vector<char> from(size, 'x');
  std::vector<char> out(Piece);
  for (auto _ : state) {
    // Piece must divide size, as here (8 MB is 128 pieces), or the last copy would read past the
    // end of the source.
    for (size_t offset = 0; offset < size; offset += Piece) std::memcpy(out.data(), from.data() + offset, Piece);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

} // namespace

BENCHMARK(BM_DecodePacked)->Arg(8)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyDecodedSize)->Arg(8)->Arg(4)->Unit(benchmark::kMillisecond);

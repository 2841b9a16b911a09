// The engine's texture file reader: all levels of a 1024 x 1024 DXT5 file
// (LZO-packed levels, and raw levels) in MB/s of level bytes, beside
// lzo1x_decompress_safe of liblzo2 on the same packed levels and memcpy of
// the level bytes; DXT1 to ARGB1555 and DXT5 to ARGB4444 in texels/s.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include <lzo/lzo1x.h>

#include "El/QStream/lzoCompress.hpp"
#include "El/QStream/qstream.hpp"
#include "img/zolvatex/dxtCompress.hpp"
#include "img/zolvatex/picture.hpp"
#include "lib/Engine/pacReader.hpp"
#include "lib/Engine/texelDecode.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

// Index i in dxt5Levels and in packedLevels is the same level, with side 1024 >> i, nine levels in
// all. MakeFile and the decoders pair the two vectors by index, so they must stay equally long and
// in the same order.
struct Corpus {
  std::vector<Bytes> dxt5Levels;  // 1024 .. 4
  std::vector<Bytes> packedLevels;
  Bytes dxt1Level0;
  Bytes lzoFile, rawFile;
  // Bytes of the nine DXT5 levels before packing: 1,048,576 for the first, a quarter of that for
  // the next and so on, 1,398,096 together.
  size_t levelBytes = 0;
};

// Little-endian writers, each built on the one before; higher bits are dropped. U24 of 0x123456
// appends 56 34 12.
void U16(Bytes &b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void U24(Bytes &b, uint32_t v) { U16(b, v), b.push_back(uint8_t(v >> 16)); }
void U32(Bytes &b, uint32_t v) { U16(b, v), U16(b, v >> 16); }

// A DXT5 file with an OFFS block; packed levels when lzo is set.
Bytes MakeFile(const Corpus &c, bool lzo) {
  Bytes b;
  U16(b, 0xFF05);
  b.insert(b.end(), {'G', 'G', 'A', 'T', 'S', 'F', 'F', 'O'});
  // 64 bytes give sixteen 4-byte offsets. They are written as zeros and patched once each level's
  // place is known; with nine levels the last seven stay zero.
  U32(b, 64);
  const size_t table = b.size();
  b.resize(b.size() + 64, 0);
  U16(b, 0);
  for (size_t i = 0; i < c.dxt5Levels.size(); ++i) {
    // The offset points at the level's width field, not at its data: 2 + 8 + 4 + 64 + 2 bytes come
    // first, so level 0 is at 80.
    const uint32_t at = uint32_t(b.size());
    for (int k = 0; k < 4; ++k) b[table + 4 * i + k] = uint8_t(at >> (8 * k));
    const uint32_t side = 1024u >> i;
    const Bytes &data = lzo ? c.packedLevels[i] : c.dxt5Levels[i];
    // The top bit of the width marks a packed level: 1024 becomes 0x8400. The size is that of the
    // stored data, and 24 bits are enough for the 1,048,576 bytes of raw level 0.
    U16(b, side | (lzo ? 0x8000u : 0)), U16(b, side), U24(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
  }
  // A zero width and height stand where another level's header would begin.
  U16(b, 0), U16(b, 0), U16(b, 0);
  return b;
}

// Built on the first call and shared afterwards. The benchmarks call it before their timing loops,
// so encoding and packing are not measured.
const Corpus &Data() {
  static const Corpus corpus = [] {
    Corpus c;
    zolvatex::Picture p(1024, 1024);
    for (int32_t y = 0; y < 1024; ++y)
      for (int32_t x = 0; x < 1024; ++x) {
        // Alpha alternates in squares of 64 texels: 0xFF at (0, 0), 0x80 at (64, 0), 0xFF again at
        // (64, 64).
        const uint32_t a = ((x / 64 + y / 64) & 1) ? 0x80 : 0xFF;
        p.Pixel(x, y) = (a << 24) | (uint32_t(x & 255) << 16) | (uint32_t(y & 255) << 8) | uint32_t((x ^ y) & 255);
      }
    for (int32_t side = 1024; side >= 4; side /= 2) {
      Bytes blocks(zolvatex::DxtLevelBytes(zolvatex::DxtKind::DXT5, side, side));
      zolvatex::EncodeDxtLevel(zolvatex::DxtKind::DXT5, p.Pixels(), side, side, zolvatex::DxtMetricEye, blocks.data());
      // DXT1 needs the picture at full size, which it has only in the first pass, before HalveBox.
      if (side == 1024) {
        c.dxt1Level0.resize(zolvatex::DxtLevelBytes(zolvatex::DxtKind::DXT1, side, side));
        zolvatex::EncodeDxtLevel(zolvatex::DxtKind::DXT1, p.Pixels(), side, side, zolvatex::DxtMetricEye,
                                 c.dxt1Level0.data());
      }
      Bytes packed;
      LzoCompress(blocks.data(), blocks.size(), packed);
      // Must come before the move below, which takes the contents of blocks.
      c.levelBytes += blocks.size();
      c.dxt5Levels.push_back(std::move(blocks));
      c.packedLevels.push_back(std::move(packed));
      if (side > 4) p.HalveBox();
    }
    // MakeFile reads both level vectors, so the files can be built only after the loop has filled
    // them.
    c.lzoFile = MakeFile(c, true);
    c.rawFile = MakeFile(c, false);
    return c;
  }();
  return corpus;
}

// Each iteration opens the file anew, so creating the source, Init and its destruction count in
// the time along with reading the levels.
void ReadAllLevels(benchmark::State &state, const Bytes &file) {
  const Corpus &c = Data();
  std::vector<Bytes> memory;
  // Allocated and zeroed once outside the loop, each buffer exactly the size of its unpacked
  // level.
  for (const Bytes &level : c.dxt5Levels) memory.emplace_back(level.size());
  for (auto _ : state) {
    std::unique_ptr<TextureSourcePacMem> source(
        CreatePacMemSource(new QIStrStream(file.data(), uint32_t(file.size())), "bench.paa"));
    // As many entries as the file's offset table has; the file fills nine.
    PacLevelMem levels[16];
    if (!source->Init(levels, 16)) state.SkipWithError("Init failed");
    for (int i = 0; i < source->GetMipmapCount(); ++i) {
      PacLevelMem mip = levels[i];
      // Asking for the stored format keeps the output within the buffer: a 16-bit format would
      // need 2,097,152 bytes for level 0, twice what memory[0] holds.
      mip._dFormat = mip._sFormat;
      mip._pitch = mip._w;
      if (!source->GetMipmapData(memory[size_t(i)].data(), mip, i)) state.SkipWithError("level failed");
    }
    benchmark::DoNotOptimize(memory.data());
  }
  // Unpacked bytes are counted for both files, so the packed and raw rates compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.levelBytes));
}

void BM_ReadDxt5LzoLevels(benchmark::State &state) { ReadAllLevels(state, Data().lzoFile); }
void BM_ReadDxt5RawLevels(benchmark::State &state) { ReadAllLevels(state, Data().rawFile); }

void BM_Lzo2DecompressSafeLevels(benchmark::State &state) {
  const Corpus &c = Data();
  if (lzo_init() != LZO_E_OK) state.SkipWithError("lzo_init failed");
  std::vector<Bytes> memory;
  for (const Bytes &level : c.dxt5Levels) memory.emplace_back(level.size());
  for (auto _ : state) {
    for (size_t i = 0; i < c.packedLevels.size(); ++i) {
      // In and out: the call takes the buffer's capacity here and leaves the length produced, so
      // it is set again for every level.
      lzo_uint length = memory[i].size();
      int rc = lzo1x_decompress_safe(c.packedLevels[i].data(), c.packedLevels[i].size(), memory[i].data(), &length,
                                     nullptr);
      benchmark::DoNotOptimize(rc);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.levelBytes));
}

// The streams layer's LZO decoder alone, which the reader calls.
void BM_LzoDecodeLevels(benchmark::State &state) {
  const Corpus &c = Data();
  std::vector<Bytes> memory;
  for (const Bytes &level : c.dxt5Levels) memory.emplace_back(level.size());
  for (auto _ : state) {
    for (size_t i = 0; i < c.packedLevels.size(); ++i) {
      size_t produced = 0;
      // Unlike liblzo2, this decoder takes the capacity by value and reports the length through
      // produced.
      int rc = LzoDecode(c.packedLevels[i].data(), c.packedLevels[i].size(), memory[i].data(), memory[i].size(),
                         produced);
      benchmark::DoNotOptimize(rc);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.levelBytes));
}

void BM_MemcpyLevels(benchmark::State &state) {
  const Corpus &c = Data();
  std::vector<Bytes> memory;
  for (const Bytes &level : c.dxt5Levels) memory.emplace_back(level.size());
  for (auto _ : state) {
    for (size_t i = 0; i < c.dxt5Levels.size(); ++i)
      std::memcpy(memory[i].data(), c.dxt5Levels[i].data(), c.dxt5Levels[i].size());
    benchmark::DoNotOptimize(memory.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.levelBytes));
}

void BM_Dxt1ToArgb1555(benchmark::State &state) {
  const Corpus &c = Data();
  // One 16-bit value per texel, allocated outside the loop so that only the conversion is timed.
  std::vector<uint16_t> out(1024 * 1024);
  for (auto _ : state) {
    ConvertDXT1ToARGB1555(out.data(), c.dxt1Level0.data(), 1024, 1024);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1024 * 1024);
}

void BM_Dxt5ToArgb4444(benchmark::State &state) {
  const Corpus &c = Data();
  std::vector<uint16_t> out(1024 * 1024);
  for (auto _ : state) {
    ConvertDXT5ToARGB4444(out.data(), c.dxt5Levels[0].data(), 1024, 1024);
    benchmark::DoNotOptimize(out.data());
  }
  // Items are texels, and only level 0 is converted: 1,048,576 per iteration.
  state.SetItemsProcessed(int64_t(state.iterations()) * 1024 * 1024);
}

} // namespace

BENCHMARK(BM_ReadDxt5LzoLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDxt5RawLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lzo2DecompressSafeLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzoDecodeLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxt1ToArgb1555)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxt5ToArgb4444)->Unit(benchmark::kMillisecond);

// Decoding speed (bytes/s are uncompressed bytes) of our LZSS and LZO
// decoders on a 16 MB mixed buffer, beside liblzo2's safe LZO1X decoder and
// zlib's inflate on the same data.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "El/QStream/lzoCompress.hpp"
#include "El/QStream/ssCompress.hpp"

namespace {

// Text, runs, repeats at various distances and noise, like real data files.
std::vector<uint8_t> MixedData(size_t size) {
  // The seed is fixed and the standard defines mt19937's output, so every run packs the same
  // bytes.
  std::mt19937 rng(12345);
  std::vector<uint8_t> out;
  out.reserve(size);
  static const char *const words[] = {"class ", "cfgVehicles", " = ", "{\r\n", "};\r\n", "model",
                                      "\"\\data\\tex.paa\"", "0.25", "scope", "displayName"};
  while (out.size() < size) {
    // Each piece is 1 to 600 bytes, cut to the space left, so the buffer ends at exactly size
    // bytes and never outgrows the reservation.
    size_t n = std::min<size_t>(size - out.size(), 1 + rng() % 600);
    switch (rng() % 4) {
    case 0:
      while (n > 0) {
        // A word is cut short when the piece runs out, so pieces need not end on word boundaries.
        for (const char *w = words[rng() % 10]; *w && n > 0; ++w, --n) out.push_back(uint8_t(*w));
      }
      break;
    case 1: out.insert(out.end(), n, uint8_t(rng())); break;
    case 2:
      if (!out.empty()) {
        size_t back = 1 + rng() % std::min<size_t>(out.size(), 60000);
        // The source moves along as out grows, so a distance shorter than n repeats its own
        // output: after "abc", back = 3 and n = 8 append "abcabcab".
        for (size_t i = 0; i < n; i++) out.push_back(out[out.size() - back]);
        break;
      }
      // With nothing written yet there is nothing to repeat, so the piece becomes noise.
      [[fallthrough]];
    default:
      for (size_t i = 0; i < n; i++) out.push_back(uint8_t(rng()));
      break;
    }
  }
  return out;
}

// Packs one raw buffer in three ways, so every decoder has to reproduce the same bytes. A failed
// compression aborts, as there would be nothing valid to time.
struct Corpus {
  std::vector<uint8_t> raw, lzss, lzo, zlib;
  Corpus() {
    raw = MixedData(16u << 20);
    lzss = LzssEncodeBlock(raw.data(), raw.size());
    if (!LzoCompress(raw.data(), raw.size(), lzo)) abort();
    // compress2 takes the room available in zlen and returns the packed length there; the buffer
    // starts at the worst-case size and is then trimmed.
    uLongf zlen = compressBound(uLong(raw.size()));
    zlib.resize(zlen);
    if (compress2(zlib.data(), &zlen, raw.data(), uLong(raw.size()), 6) != Z_OK) abort();
    zlib.resize(zlen);
  }
};

// Built on the first call, which each benchmark makes before its timed loop.
const Corpus &Data() {
  static const Corpus corpus;
  return corpus;
}

// A source that hands out 64 KB blocks, as a file stream would.
class BlockSource final : public CodecByteSource {
public:
  // Keeps a reference, so the vector must outlive the source; here it belongs to the static
  // corpus.
  explicit BlockSource(const std::vector<uint8_t> &data) : _data(data) {}
  // Points next and end straight into the data without copying, so the stream runs add the cost of
  // refills but no copy. 150,000 bytes come as blocks of 65,536, 65,536 and 18,928, after which it
  // returns false.
  bool Refill() override {
    if (_pos >= _data.size()) return false;
    size_t n = std::min<size_t>(64 << 10, _data.size() - _pos);
    next = _data.data() + _pos;
    end = next + n;
    _pos += n;
    return true;
  }

private:
  const std::vector<uint8_t> &_data;
  size_t _pos = 0;
};

// Counts raw bytes whatever the packed size, which keeps the rates comparable between formats. A
// ratio of 0.25 means packed to a quarter.
void Finish(benchmark::State &state, const std::vector<uint8_t> &packed) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Data().raw.size()));
  state.counters["ratio"] = double(packed.size()) / double(Data().raw.size());
}

// Called after the loop, so the 16 MB comparison is not timed.
void Verify(benchmark::State &state, const std::vector<uint8_t> &out) {
  if (out != Data().raw) state.SkipWithError("decoded data differs");
}

void BM_LzssDecode(benchmark::State &state) {
  const Corpus &c = Data();
  std::vector<uint8_t> out(c.raw.size());
  // Allocated once and reused, so its allocation is not part of the decoding time.
  auto ring = std::make_unique<LzssRing>();
  for (auto _ : state) {
    // The result is only kept from being optimised away; the decoded bytes are judged by Verify.
    bool ok = LzssDecode(*ring, out.data(), int32_t(out.size()), c.lzss.data(), c.lzss.size());
    benchmark::DoNotOptimize(ok);
  }
  Verify(state, out);
  Finish(state, c.lzss);
}

void BM_LzssDecodeStream64K(benchmark::State &state) {
  const Corpus &c = Data();
  std::vector<uint8_t> out(c.raw.size());
  auto ring = std::make_unique<LzssRing>();
  for (auto _ : state) {
    // A source cannot rewind, so each iteration needs a new one; a used one would have no data
    // left.
    BlockSource in(c.lzss);
    bool ok = LzssDecodeStream(*ring, out.data(), int32_t(out.size()), in);
    benchmark::DoNotOptimize(ok);
  }
  Verify(state, out);
  Finish(state, c.lzss);
}

void BM_LzoDecode(benchmark::State &state) {
  const Corpus &c = Data();
  std::vector<uint8_t> out(c.raw.size());
  for (auto _ : state) {
    size_t produced = 0;
    int32_t rc = LzoDecode(c.lzo.data(), c.lzo.size(), out.data(), out.size(), produced);
    benchmark::DoNotOptimize(rc);
  }
  Verify(state, out);
  Finish(state, c.lzo);
}

void BM_LzoDecodeStream64K(benchmark::State &state) {
  const Corpus &c = Data();
  std::vector<uint8_t> out(c.raw.size());
  for (auto _ : state) {
    BlockSource in(c.lzo);
    size_t produced = 0;
    int32_t rc = LzoStreamDecode(in, out.data(), out.size(), produced);
    benchmark::DoNotOptimize(rc);
  }
  Verify(state, out);
  Finish(state, c.lzo);
}

void BM_LibraryLzoDecompressSafe(benchmark::State &state) {
  const Corpus &c = Data();
  std::vector<uint8_t> out(c.raw.size());
  for (auto _ : state) {
    // Room available on entry, decoded length on return, so it is set again for each call. The
    // input is the same block BM_LzoDecode reads.
    lzo_uint len = out.size();
    int rc = lzo1x_decompress_safe(c.lzo.data(), c.lzo.size(), out.data(), &len, nullptr);
    benchmark::DoNotOptimize(rc);
  }
  Verify(state, out);
  Finish(state, c.lzo);
}

void BM_ZlibInflate(benchmark::State &state) {
  const Corpus &c = Data();
  std::vector<uint8_t> out(c.raw.size());
  for (auto _ : state) {
    // Also both input and output: uncompress overwrites it with the decoded length.
    uLongf len = uLongf(out.size());
    int rc = uncompress(out.data(), &len, c.zlib.data(), uLong(c.zlib.size()));
    benchmark::DoNotOptimize(rc);
  }
  Verify(state, out);
  Finish(state, c.zlib);
}

} // namespace

// An iteration decodes the full 16 MB, hence milliseconds; the rates come from Finish.
BENCHMARK(BM_LzssDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzssDecodeStream64K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzoDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzoDecodeStream64K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryLzoDecompressSafe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

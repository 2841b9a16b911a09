// DXT1 and DXT5 encoding of 1024x1024 generated pictures (gradients, noise,
// photo-like, normal map): blocks per second, and after decoding the PSNR of
// red, green and blue and the RMSE under the Eye weights (5, 9, 2), for our
// encoder and, when installed, libsquish (cluster fit, range fit) and
// stb_dxt (high quality). Every result is decoded by our decoder, so the
// figures compare the encoders on the same terms. Headline: microseconds per
// DXT1 block of our encoder ("us_per_block"), on one thread (the bench
// never raises SetDxtLevelThreads).
// Then the LZO packing of those blocks as texture files store large levels:
// the effort level the files use beside the library's default level, with
// the packed size relative to the default's ("size_vs_default").
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "El/QStream/lzoCompress.hpp"
#include "bench/benchSmoke.hpp"
#include "img/zolvatex/dxtCompress.hpp"
#include "img/zolvatex/pixelFormats.hpp"
#include "img/zolvatex/textureFile.hpp"

#ifdef CT_HAVE_SQUISH
#include <squish.h>
#endif
#ifdef CT_HAVE_STB_DXT
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>
#endif

using namespace zolvatex;

namespace {

constexpr int Side = 1024;

enum PictureKind { Gradient, Noise, PhotoLike, NormalMap, PictureKinds };
const char *const PictureNames[] = {"gradient", "noise", "photo", "normalmap"};

uint32_t Clamp8(double v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0), 255.0))); }

// Smooth value noise: bilinear interpolation of a random lattice.
struct ValueNoise {
  int cells;
  std::vector<double> lattice;
  ValueNoise(int c, uint32_t seed) : cells(c), lattice(size_t((c + 1) * (c + 1))) {
    std::mt19937 rng(seed);
    for (double &v : lattice) v = std::uniform_real_distribution<double>(0, 1)(rng);
  }
  double At(double x, double y) const { // x, y in 0..1
    double fx = x * cells, fy = y * cells;
    int ix = std::min(int(fx), cells - 1), iy = std::min(int(fy), cells - 1);
    double tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx), ty = ty * ty * (3 - 2 * ty);
    auto l = [&](int a, int b) { return lattice[size_t(b * (cells + 1) + a)]; };
    return (l(ix, iy) * (1 - tx) + l(ix + 1, iy) * tx) * (1 - ty) + (l(ix, iy + 1) * (1 - tx) + l(ix + 1, iy + 1) * tx) * ty;
  }
};

std::vector<uint32_t> MakePicture(PictureKind kind) {
  std::vector<uint32_t> px(size_t(Side) * Side);
  std::mt19937 rng(1234 + kind);
  ValueNoise n1(8, 1), n2(32, 2), n3(128, 3), na(16, 4);
  for (int y = 0; y < Side; ++y) {
    for (int x = 0; x < Side; ++x) {
      double u = (x + 0.5) / Side, v = (y + 0.5) / Side;
      uint32_t a = Clamp8(255 * na.At(u, v) * 1.4 - 40);
      uint32_t c = 0;
      switch (kind) {
      case Gradient:
        c = MakeArgb(a, Clamp8(255 * u), Clamp8(255 * v), Clamp8(255 * (1 - u) * (0.5 + 0.5 * v)));
        break;
      case Noise:
        c = uint32_t(rng());
        break;
      case PhotoLike: {
        double base = 0.55 * n1.At(u, v) + 0.3 * n2.At(u, v) + 0.15 * n3.At(u, v);
        double grain = std::normal_distribution<double>(0, 4)(rng);
        double edge = n2.At(u, v) > 0.6 ? 40 : 0; // hard-edged patches like objects
        c = MakeArgb(a, Clamp8(255 * base * 1.1 + edge + grain), Clamp8(200 * base + 0.5 * edge + grain + 20),
                     Clamp8(140 * base + 60 * n3.At(v, u) + grain));
        break;
      }
      case NormalMap: {
        // Normals of a bumpy height field, stored as (v + 1) x 127.5.
        const double e = 1.0 / Side;
        auto h = [&](double s, double t) { return 0.6 * n2.At(s, t) + 0.4 * n3.At(s, t); };
        double dx = (h(std::fmin(u + e, 1.0), v) - h(std::fmax(u - e, 0.0), v)) * 40;
        double dy = (h(u, std::fmin(v + e, 1.0)) - h(u, std::fmax(v - e, 0.0))) * 40;
        double len = std::sqrt(dx * dx + dy * dy + 1);
        c = MakeArgb(a, Clamp8((-dx / len + 1) * 127.5), Clamp8((-dy / len + 1) * 127.5), Clamp8((1 / len + 1) * 127.5));
        break;
      }
      default: break;
      }
      px[size_t(y) * Side + size_t(x)] = c;
    }
  }
  return px;
}

const std::vector<uint32_t> &PictureOf(int kind) {
  static std::vector<uint32_t> pictures[PictureKinds];
  if (pictures[kind].empty()) pictures[kind] = MakePicture(PictureKind(kind));
  return pictures[kind];
}

enum Encoder { Ours, SquishCluster, SquishRange, StbHigh };
const char *const EncoderNames[] = {"ours", "squish_cluster", "squish_range", "stb_highqual"};

// Encodes the picture into blocks of the given kind; false when the encoder
// is not available in this build.
bool EncodePicture(Encoder enc, DxtKind kind, const std::vector<uint32_t> &px, std::vector<uint8_t> &out) {
  out.resize(DxtLevelBytes(kind, Side, Side));
  if (enc == Ours) return EncodeDxtLevel(kind, px.data(), Side, Side, DxtMetricEye, out.data());
  const size_t blockBytes = DxtBlockBytes(kind);
  uint8_t rgba[64];
  uint8_t *dst = out.data();
  for (int by = 0; by < Side; by += 4) {
    for (int bx = 0; bx < Side; bx += 4, dst += blockBytes) {
      for (int i = 0; i < 16; ++i) {
        uint32_t c = px[size_t(by + i / 4) * Side + size_t(bx + i % 4)];
        rgba[4 * i] = uint8_t(ArgbR(c)), rgba[4 * i + 1] = uint8_t(ArgbG(c));
        rgba[4 * i + 2] = uint8_t(ArgbB(c)), rgba[4 * i + 3] = uint8_t(ArgbA(c));
      }
      switch (enc) {
#ifdef CT_HAVE_SQUISH
      case SquishCluster:
      case SquishRange: {
        int flags = (kind == DxtKind::DXT1 ? squish::kDxt1 : squish::kDxt5) |
                    (enc == SquishCluster ? squish::kColourClusterFit : squish::kColourRangeFit);
        squish::Compress(rgba, dst, flags);
        break;
      }
#endif
#ifdef CT_HAVE_STB_DXT
      case StbHigh:
        stb_compress_dxt_block(dst, rgba, kind == DxtKind::DXT1 ? 0 : 1, STB_DXT_HIGHQUAL);
        break;
#endif
      default: return false;
      }
    }
  }
  return true;
}

void Quality(DxtKind kind, const std::vector<uint32_t> &px, const std::vector<uint8_t> &blocks, benchmark::State &state) {
  std::vector<uint32_t> back(px.size());
  DecodeDxtLevel(kind, blocks.data(), Side, Side, back.data());
  double se = 0, weighted = 0;
  size_t counted = 0;
  for (size_t i = 0; i < px.size(); ++i) {
    // DXT1 pixels that are transparent in the source have no colour to keep.
    if (kind == DxtKind::DXT1 && ArgbA(px[i]) < 128) continue;
    int dr = int(ArgbR(px[i])) - int(ArgbR(back[i]));
    int dg = int(ArgbG(px[i])) - int(ArgbG(back[i]));
    int db = int(ArgbB(px[i])) - int(ArgbB(back[i]));
    se += dr * dr + dg * dg + db * db;
    weighted += double(5 * dr) * (5 * dr) + double(9 * dg) * (9 * dg) + double(2 * db) * (2 * db);
    ++counted;
  }
  double mse = se / (3.0 * double(std::max<size_t>(counted, 1)));
  state.counters["psnr_db"] = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
  state.counters["eye_rmse"] = std::sqrt(weighted / double(std::max<size_t>(counted, 1)));
}

void BM_Encode(benchmark::State &state) {
  const DxtKind kind = state.range(0) == 1 ? DxtKind::DXT1 : DxtKind::DXT5;
  const int picture = int(state.range(1));
  const Encoder enc = Encoder(state.range(2));
  const std::vector<uint32_t> &px = PictureOf(picture);
  std::vector<uint8_t> blocks;
  if (!EncodePicture(enc, kind, px, blocks)) {
    state.SkipWithError("encoder not built in");
    return;
  }
  for (auto _ : state) {
    EncodePicture(enc, kind, px, blocks);
    benchmark::DoNotOptimize(blocks.data());
    benchmark::ClobberMemory();
  }
  const double blocksPerPicture = double(Side / 4) * double(Side / 4);
  state.counters["blocks_per_s"] =
      benchmark::Counter(blocksPerPicture * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["us_per_block"] = benchmark::Counter(blocksPerPicture * double(state.iterations()) / 1e6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Quality(kind, px, blocks, state);
  state.SetLabel(std::string(kind == DxtKind::DXT1 ? "DXT1 " : "DXT5 ") + PictureNames[picture] + " " +
                 EncoderNames[enc]);
}

void Args(benchmark::internal::Benchmark *b) {
  for (int kind : {1, 5})
    for (int picture = 0; picture < PictureKinds; ++picture)
      for (int enc : {Ours, SquishCluster, SquishRange, StbHigh}) b->Args({kind, picture, enc});
}

} // namespace

BENCHMARK(BM_Encode)->Apply(Args)->ArgNames({"dxt", "picture", "encoder"})->Unit(benchmark::kMillisecond)->MinTime(benchsmoke::MinTime(0.5));

namespace {

// Our encoder's blocks of a picture, made once.
const std::vector<uint8_t> &BlocksOf(DxtKind kind, int picture) {
  static std::map<std::pair<int, int>, std::vector<uint8_t>> made;
  std::vector<uint8_t> &blocks = made[{int(kind), picture}];
  if (blocks.empty()) EncodePicture(Ours, kind, PictureOf(picture), blocks);
  return blocks;
}

void BM_PackDxtLevel(benchmark::State &state) {
  const DxtKind kind = state.range(0) == 1 ? DxtKind::DXT1 : DxtKind::DXT5;
  const int picture = int(state.range(1));
  const int level = int(state.range(2));
  const std::vector<uint8_t> &blocks = BlocksOf(kind, picture);
  std::vector<uint8_t> packed, reference;
  if (!LzoCompress(blocks.data(), blocks.size(), reference, LzoLevelDefault)) {
    state.SkipWithError("LZO failed");
    return;
  }
  for (auto _ : state) {
    if (!LzoCompress(blocks.data(), blocks.size(), packed, level)) {
      state.SkipWithError("LZO failed");
      return;
    }
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(int64_t(blocks.size()) * int64_t(state.iterations()));
  state.counters["size_vs_default"] = double(packed.size()) / double(reference.size());
  state.counters["packed_of_raw"] = double(packed.size()) / double(blocks.size());
  state.SetLabel(std::string(kind == DxtKind::DXT1 ? "DXT1 " : "DXT5 ") + PictureNames[picture] + " level " +
                 std::to_string(level));
}

void PackArgs(benchmark::internal::Benchmark *b) {
  for (int kind : {1, 5})
    for (int picture : {int(Gradient), int(PhotoLike), int(NormalMap)})
      for (int level : {DxtLzoLevel, LzoLevelDefault}) b->Args({kind, picture, level});
}

} // namespace

BENCHMARK(BM_PackDxtLevel)->Apply(PackArgs)->ArgNames({"dxt", "picture", "level"})->Unit(benchmark::kMillisecond);

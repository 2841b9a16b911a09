// The texture files written for a fixed set of generated pictures, pinned by
// digest. The LZO-compressed DXT levels are free in how they pack (any
// stream the decoder accepts is valid), so the digest is taken over the file
// with those levels decoded and the level offsets replaced by level numbers:
// every other byte, the blocks themselves and where the offsets point are
// pinned.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "img/TextureFile/textureFileReader.hpp"
#include "img/zolvatex/pixelFormats.hpp"
#include "img/zolvatex/textureFile.hpp"

using namespace zolvatex;

namespace {

using Bytes = std::vector<uint8_t>;

// Assembles the value low byte first, whatever the byte order of the machine. The indexing is
// unchecked, so the caller must know that at + 3 lies inside.
uint32_t U32At(const Bytes &b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Smooth value noise in 0..1: a random lattice, interpolated.
struct Noise {
  int cells;
  std::vector<float> lattice;
  // One point more than cells in both directions, because At also reads the points at ix + 1 and
  // iy + 1.
  Noise(int c, uint32_t seed) : cells(c), lattice(size_t((c + 1) * (c + 1))) {
    // The C++ standard fixes this generator's sequence but not the results of the library's
    // distributions, so plain remainders keep the draws the same with any standard library.
    std::mt19937 rng(seed);
    for (float &v : lattice) v = float(rng() % 1000) / 1000.0f;
  }
  // Splits the position into cell and fraction in integers: with 6 cells and side 1024, x = 256
  // gives fx = 1536, cell 1 and fraction 0.5. x and y must be below side, or the lattice is read
  // past its end. MakePicture passes the longer side, so its swapped coordinates stay in range
  // too.
  float At(int x, int y, int side) const {
    int fx = x * cells, fy = y * cells;
    int ix = fx / side, iy = fy / side;
    float tx = float(fx % side) / float(side), ty = float(fy % side) / float(side);
    auto l = [&](int a, int b) { return lattice[size_t(b * (cells + 1) + a)]; };
    return (l(ix, iy) * (1 - tx) + l(ix + 1, iy) * tx) * (1 - ty) +
           (l(ix, iy + 1) * (1 - tx) + l(ix + 1, iy + 1) * tx) * ty;
  }
};

uint32_t C8(float v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0f), 255.0f))); }

enum class AlphaShape { Opaque, Holes, Soft };

// A photograph-like picture: layered noise, hard-edged patches and grain.
Picture MakePicture(int32_t w, int32_t h, uint32_t seed, AlphaShape alpha) {
  Picture p(w, h);
  const int side = std::max(w, h);
  // The picture uses seed to seed + 3. The test steps its seed by 10, so no two pictures share a
  // sequence.
  Noise a(6, seed), b(24, seed + 1), c(96, seed + 2);
  std::mt19937 rng(seed + 3);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      float base = 0.55f * a.At(x, y, side) + 0.3f * b.At(x, y, side) + 0.15f * c.At(x, y, side);
      float edge = b.At(x, y, side) > 0.6f ? 40.0f : 0.0f;
      // One draw per pixel in row order, from -4 to 4. Another loop order would give another
      // picture and another digest.
      float grain = float(int(rng() % 9) - 4);
      uint32_t alphaValue = 255;
      if (alpha == AlphaShape::Holes) alphaValue = c.At(x, y, side) > 0.7f ? 0 : 255;
      // Clipped at both ends: noise up to 0.1 gives alpha 0 and noise from 0.95 gives 255, with a
      // ramp between.
      if (alpha == AlphaShape::Soft) alphaValue = C8(300 * a.At(y, x, side) - 30);
      p.Pixel(x, y) = MakeArgb(alphaValue, C8(280 * base + edge + grain), C8(200 * base + edge / 2 + grain + 20),
                               C8(140 * base + 60 * c.At(y, x, side) + grain));
    }
  }
  return p;
}

// The file with its LZO levels decoded, as described at the top. Counts the
// LZO levels it met.
Bytes CanonicalForm(const Bytes &file, int &lzoLevels) {
  Bytes out;
  lzoLevels = 0;
  size_t pos = 2, offsetsAt = 0;
  // A tag is a marker, a name and a payload length of four bytes each, then the payload. offsetsAt
  // is set to where the payload of the offsets tag begins.
  while (pos + 12 <= file.size() && U32At(file, pos) == PacTagMarker) {
    if (U32At(file, pos + 4) == PacTagOFFS) offsetsAt = pos + 12;
    pos += 12 + U32At(file, pos + 8);
  }
  EXPECT_NE(offsetsAt, 0u);
  if (pos + 2 > file.size()) return {};
  pos += 2 + 3 * size_t(file[pos] | file[pos + 1] << 8);
  // The part before the first level is copied unchanged, so offsetsAt means the same place in out
  // as in file. The patching after the loop depends on that.
  out.assign(file.begin(), file.begin() + std::ptrdiff_t(pos));

  TextureFile::TextureLevelKind kind;
  int32_t dxtNumber = 0;
  EXPECT_TRUE(TextureFile::TextureLevelKindOfCode(uint16_t(file[0] | file[1] << 8), kind, dxtNumber));
  QIStrStream stream(file.data(), uint32_t(file.size()));
  TextureFile::TextureInput in(stream);
  in.Seek(uint32_t(pos));
  std::vector<uint32_t> starts;
  for (;;) {
    const uint32_t start = in.Position();
    TextureFile::TextureLevelHeader header;
    if (!TextureFile::ReadTextureLevelHeader(in, kind, header)) {
      ADD_FAILURE() << "level header at " << start;
      return {};
    }
    if (header.end) {
      out.insert(out.end(), file.begin() + start, file.end());
      break;
    }
    starts.push_back(start);
    Bytes data;
    if (!TextureFile::ReadTextureLevelData(in, kind, dxtNumber, header, true, data)) {
      ADD_FAILURE() << "level data at " << start;
      return {};
    }
    lzoLevels += header.lzo;
    // These words stand in for the level header. They hold the decoded size, since the stored
    // length changes with the packing.
    const uint32_t fields[3] = {header.width, header.height, uint32_t(data.size())};
    out.insert(out.end(), reinterpret_cast<const uint8_t *>(fields), reinterpret_cast<const uint8_t *>(fields + 3));
    out.insert(out.end(), data.begin(), data.end());
  }
  for (int32_t k = 0; k < PacOffsetCount; ++k) {
    // An offset that equals no level start, such as the zero of an unused slot, is kept as it is.
    uint32_t offset = U32At(file, offsetsAt + 4 * size_t(k));
    for (size_t level = 0; level < starts.size(); ++level)
      if (starts[level] == offset) offset = uint32_t(level);
    std::memcpy(&out[offsetsAt + 4 * size_t(k)], &offset, 4);
  }
  return out;
}

// Xor comes before the multiplication, and the product wraps modulo 2^64, so the order of the
// bytes counts as well as their values.
uint64_t Fnv1a(const Bytes &b) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t c : b) h = (h ^ c) * 1099511628211ull;
  return h;
}

using Writer = std::function<PictureResult(Picture &, QOStream &, const TextureHints &)>;

Writer DxtWriter(DxtKind kind) {
  if (kind == DxtKind::DXT1) return WriteTextureDXT1;
  return [kind](Picture &p, QOStream &o, const TextureHints &h) { return WriteTextureDXT2to5(p, o, h, kind); };
}

} // namespace

TEST(TextureOutput, GeneratedPicturesKeepTheirDigests) {
  struct Case {
    const char *name;
    int32_t w, h;
    AlphaShape alpha;
    DxtKind kind;
    ErrorMetrics metric;
    uint64_t digest;
  };
  const Case cases[] = {
      {"photo 1024 DXT1 eye", 1024, 1024, AlphaShape::Opaque, DxtKind::DXT1, ErrorMetrics::Eye,
       0xb068ef02c890e62ull},
      {"holes 512 DXT1 distanceXY", 512, 512, AlphaShape::Holes, DxtKind::DXT1, ErrorMetrics::DistanceXY,
       0xa37d2ec100e38fa2ull},
      {"soft 512x256 DXT5 distance", 512, 256, AlphaShape::Soft, DxtKind::DXT5, ErrorMetrics::Distance,
       0x2b659408685e4087ull},
      {"soft 256x512 DXT3 eye", 256, 512, AlphaShape::Soft, DxtKind::DXT3, ErrorMetrics::Eye, 0xc105c3cb6cb592ceull},
      {"holes 128x64 DXT1 eye", 128, 64, AlphaShape::Holes, DxtKind::DXT1, ErrorMetrics::Eye, 0x41e11d6725000096ull},
  };
  uint32_t seed = 11;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The seed goes up before it is used, so the first picture gets 21. Inserting or moving a case
    // shifts the seeds of others and so changes their digests.
    Picture picture = MakePicture(c.w, c.h, seed += 10, c.alpha);
    TextureHints hints;
    hints._errorMode = c.metric;
    QOStrStream stream;
    ASSERT_TRUE(DxtWriter(c.kind)(picture, stream, hints).Ok());
    const Bytes file(stream.Data(), stream.Data() + stream.DataSize());
    int lzoLevels = 0;
    const Bytes canonical = CanonicalForm(file, lzoLevels);
    ASSERT_FALSE(canonical.empty());
    // Levels wider than 255 are the LZO-compressed ones.
    EXPECT_EQ(lzoLevels > 0, c.w > 255);
    // On a mismatch the message prints the computed digest in the form of the table's literals.
    EXPECT_EQ(Fnv1a(canonical), c.digest) << std::dec << "0x" << std::hex << Fnv1a(canonical) << "ull";
  }
}

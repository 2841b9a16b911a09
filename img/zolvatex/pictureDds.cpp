// DDS pictures: level 0 of block-compressed (DXT1-DXT5) or uncompressed
// 32-bit ARGB and 24-bit RGB files.
#include <cstring>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "img/zolvatex/dxtCompress.hpp"
#include "img/zolvatex/pictureFormats.hpp"
#include "img/zolvatex/pixelFormats.hpp"

namespace zolvatex {

namespace {

// The magic "DDS " and the 124-byte header after it.
constexpr size_t DdsFileHeaderSize = 4 + 124;
// These two flags tell how the header's pitch field is to be read: as bytes per row, or as the
// size of the whole level.
constexpr uint32_t DdsHeaderFlagPitch = 0x8;
constexpr uint32_t DdsHeaderFlagLinearSize = 0x80000;
constexpr uint32_t DdsPixelFlagFourCC = 0x4;
constexpr uint32_t DdsPixelFlagRgb = 0x40;

// Builds the value byte by byte, lowest byte first, so neither the host's byte order nor the
// alignment of p matters: 7C 00 00 00 gives 124.
uint32_t U32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The error exits of ReadDds go through here, so a failure after Create cannot leave a half-filled
// picture behind.
PictureResult Fail(Picture &picture, const char *reason) {
  picture = Picture();
  return PictureResult::Failed(std::string("DDS: ") + reason);
}

} // namespace

PictureResult ReadDds(Picture &picture, QIStream &in, int32_t level) {
  picture = Picture();
  if (level != 0) return Fail(picture, "only level 0 is read");
  const uint64_t fileSize = in.DataSize();
  in.SeekG(0);

  uint8_t h[DdsFileHeaderSize];
  // A full read also proves that the file has at least 128 bytes, so the later subtraction of the
  // header size from fileSize cannot wrap.
  if (in.Read(h, int(sizeof h)) != int(sizeof h)) return Fail(picture, "header ends early");
  if (std::memcmp(h, "DDS ", 4) != 0 || U32(h + 4) != 124) return Fail(picture, "not a DDS file");
  const uint8_t *hd = h + 4; // the header proper
  const uint32_t flags = U32(hd + 4);
  const uint32_t height = U32(hd + 8);
  const uint32_t width = U32(hd + 12);
  const uint32_t pitchOrLinear = U32(hd + 16);
  const uint8_t *pf = hd + 72; // pixel format
  const uint32_t pixelFlags = U32(pf + 4);
  const uint32_t bits = U32(pf + 12);
  // Must come before the size arithmetic: within the caps a level takes at most 2^28 bytes, which
  // fits the int casts of the reads.
  if (!PictureSizeAllowed(width, height)) return Fail(picture, "picture size");

  bool dxt = false, premultiplied = false;
  DxtKind kind = DxtKind::DXT1;
  if (pixelFlags & DdsPixelFlagFourCC) {
    static const struct {
      char code[5];
      DxtKind kind;
    } codes[] = {{"DXT1", DxtKind::DXT1}, {"DXT2", DxtKind::DXT2}, {"DXT3", DxtKind::DXT3},
                 {"DXT4", DxtKind::DXT4}, {"DXT5", DxtKind::DXT5}};
    bool known = false;
    for (const auto &c : codes)
      if (std::memcmp(pf + 8, c.code, 4) == 0) known = true, kind = c.kind;
    if (!known) return Fail(picture, "unknown compression");
    dxt = true;
    // DXT2 and DXT4 share their block layouts with DXT3 and DXT5 and differ in that their colours
    // are already multiplied by alpha.
    premultiplied = kind == DxtKind::DXT2 || kind == DxtKind::DXT4;
  } else {
    if (!(pixelFlags & DdsPixelFlagRgb)) return Fail(picture, "pixel format");
    // With blue in the lowest byte the file order is B, G, R and then A, which the copy loops at
    // the end rely on.
    const bool colourMasks = U32(pf + 16) == 0xFF0000 && U32(pf + 20) == 0xFF00 && U32(pf + 24) == 0xFF;
    if (!colourMasks) return Fail(picture, "pixel format");
    if (!(bits == 32 && U32(pf + 28) == 0xFF000000u) && bits != 24) return Fail(picture, "pixel format");
  }

  // Kept in 64 bits, since the product can pass 32: 16384 rows with a pitch of 262144 make 2^32.
  uint64_t declared;
  if (flags & DdsHeaderFlagPitch)
    declared = uint64_t(height) * pitchOrLinear;
  else if (flags & DdsHeaderFlagLinearSize)
    declared = pitchOrLinear;
  else
    declared = uint64_t(height) * bits * width / 8;

  // Blocks cover sides that are not multiples of 4 as well; the pixels
  // outside the picture are dropped after decoding.
  const uint32_t blocksW = (width + 3) / 4, blocksH = (height + 3) / 4;
  // A 10x6 DXT1 picture has 3x2 blocks of 8 bytes, so 48 bytes; as 24-bit RGB it needs 10 x 6 x 3
  // = 180.
  const uint64_t needed = dxt ? uint64_t(blocksW) * blocksH * DxtBlockBytes(kind) : uint64_t(width) * height * (bits / 8);
  if (declared < needed) return Fail(picture, "declared size too small");
  // The data must be there before anything is allocated for it.
  if (fileSize - DdsFileHeaderSize < needed) return Fail(picture, "file ends early");

  std::vector<uint8_t> data(static_cast<size_t>(needed));
  picture.Create(int32_t(width), int32_t(height));
  if (in.Read(data.data(), int(data.size())) != int(data.size())) return Fail(picture, "file ends early");

  uint32_t *out = picture.Pixels();
  if (dxt) {
    const uint32_t paddedW = blocksW * 4, paddedH = blocksH * 4;
    // Sides that are multiples of 4 decode straight into the picture, without the second buffer.
    if (paddedW == width && paddedH == height) {
      if (!DecodeDxtLevel(kind, data.data(), int32_t(width), int32_t(height), out)) return Fail(picture, "blocks");
    } else {
      // The decoder writes whole blocks, so a 10x6 picture is decoded as 12x8 and would overrun
      // the picture's own pixels.
      std::vector<uint32_t> padded(size_t(paddedW) * paddedH);
      if (!DecodeDxtLevel(kind, data.data(), int32_t(paddedW), int32_t(paddedH), padded.data()))
        return Fail(picture, "blocks");
      // The two buffers differ in row length, so the rows are copied one at a time, each cut to
      // the picture's width.
      for (uint32_t y = 0; y < height; ++y)
        std::memcpy(out + size_t(y) * width, padded.data() + size_t(y) * paddedW, size_t(width) * 4);
    }
  } else {
    const uint8_t *in = data.data();
    const size_t n = size_t(width) * height;
    if (bits == 32) {
      for (size_t i = 0; i < n; ++i, in += 4) out[i] = MakeArgb(in[3], in[2], in[1], in[0]);
    } else {
      for (size_t i = 0; i < n; ++i, in += 3) out[i] = MakeArgb(255, in[2], in[1], in[0]);
    }
  }
  picture.SetPremultiplied(premultiplied);
  return PictureResult::Done();
}

} // namespace zolvatex

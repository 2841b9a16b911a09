// Uncompressed true-colour TGA files.
#include <algorithm>
#include <cstring>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "img/zolvatex/pictureFormats.hpp"
#include "img/zolvatex/pixelFormats.hpp"

namespace zolvatex {

namespace {

constexpr size_t TgaHeaderSize = 18;
constexpr uint8_t TgaTopDown = 0x20;

// Least significant byte first, whatever the host order: bytes 00 01 give 256.
uint16_t U16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }

// Whether the descriptor fits the depth (the number of alpha bits and the
// row order are the only things it may say).
bool DescriptorFits(int32_t depth, uint8_t descriptor) {
  // Bits 0-3 count alpha bits and bit 5 means top row first, so 0x28 is 8 alpha bits, top-down; a
  // 32-bit file that declares no alpha (0x00 or 0x20) is refused.
  switch (depth) {
  case 32: return descriptor == 0x08 || descriptor == 0x28;
  case 24: return descriptor == 0x00 || descriptor == 0x20;
  case 16: return descriptor == 0x01 || descriptor == 0x21;
  default: return false;
  }
}

} // namespace

// Fills out only after the last row has been read, so every failure leaves it empty. 16-bit pixels
// are handed over as stored words; the caller tells them apart by out.bits.
PictureResult ReadTgaPixels(QIStream &in, TgaPixels &out) {
  out = TgaPixels();
  const uint64_t fileSize = in.DataSize();
  in.SeekG(0);
  uint8_t h[TgaHeaderSize];
  if (in.Read(h, int(sizeof h)) != int(sizeof h)) return PictureResult::Failed("TGA header ends early");
  // Up to 255 identification bytes may follow the header; they are not read, only counted into
  // dataStart.
  uint8_t idLength = h[0];
  if (h[1] != 0 || h[2] != 2) {
    // Colour-mapped, grey and run-length files.
    return PictureResult::Failed("only uncompressed true-colour TGA pictures are supported");
  }
  if (U16(h + 3) != 0 || U16(h + 5) != 0 || h[7] != 0) return PictureResult::Failed("TGA colour map");
  if (U16(h + 8) != 0 || U16(h + 10) != 0) return PictureResult::Failed("TGA origin");
  int32_t w = U16(h + 12), ht = U16(h + 14), depth = h[16];
  uint8_t descriptor = h[17];
  if (!DescriptorFits(depth, descriptor)) return PictureResult::Failed("TGA depth and descriptor");
  if (!PictureSizeAllowed(w, ht)) return PictureResult::Failed("TGA picture size");

  // The data must be there before anything is allocated for it.
  const size_t bytesPerPixel = size_t(depth / 8);
  const size_t rowBytes = size_t(w) * bytesPerPixel;
  const uint64_t dataStart = TgaHeaderSize + idLength;
  // The first test keeps the unsigned subtraction from wrapping. A 2 x 2 picture of 32 bits
  // without identification needs 18 + 16 = 34 bytes.
  if (fileSize < dataStart || fileSize - dataStart < uint64_t(rowBytes) * uint64_t(ht))
    return PictureResult::Failed("TGA file ends early");
  in.SeekG(uint32_t(dataStart));

  std::vector<uint32_t> pixels(size_t(w) * size_t(ht));
  std::vector<uint8_t> row(rowBytes);
  const bool topDown = (descriptor & TgaTopDown) != 0;
  for (int32_t y = 0; y < ht; ++y) {
    if (in.Read(row.data(), int(rowBytes)) != int(rowBytes)) return PictureResult::Failed("TGA file ends early");
    // Bottom-up files start with the lowest row: with ht = 4, file row 0 lands in picture row 3.
    uint32_t *dst = pixels.data() + size_t(topDown ? y : ht - 1 - y) * size_t(w);
    const uint8_t *src = row.data();
    for (int32_t x = 0; x < w; ++x, src += bytesPerPixel) {
      switch (depth) {
      case 32: dst[x] = MakeArgb(src[3], src[2], src[1], src[0]); break;
      case 24: dst[x] = MakeArgb(255, src[2], src[1], src[0]); break;
      // The raw 16-bit word is kept, not expanded to ARGB.
      default: dst[x] = U16(src); break;
      }
    }
  }
  out.width = w;
  out.height = ht;
  // 24-bit pixels were given alpha 255 above, so they count as full 32-bit ones.
  out.bits = depth == 24 ? 32 : depth;
  out.pixels = std::move(pixels);
  return PictureResult::Done();
}

PictureResult ReadTga(Picture &picture, QIStream &in, int32_t level) {
  picture = Picture();
  if (level > 0) return PictureResult::Failed("a picture has one level only");
  TgaPixels tga;
  PictureResult result = ReadTgaPixels(in, tga);
  if (result.IsFailed()) return result;
  // 16-bit files are not taken.
  if (tga.bits != 32) return PictureResult::Failed("16-bit TGA pictures are not supported");
  picture.Create(tga.width, tga.height);
  std::copy(tga.pixels.begin(), tga.pixels.end(), picture.Pixels());
  // TGA pictures whose colours never exceed their alpha are taken as
  // premultiplied.
  picture.SetPremultiplied(LooksPremultiplied(picture.Pixels(), picture.PixelCount()));
  return PictureResult::Done();
}

PictureResult WriteTga(const char *path, int32_t width, int32_t height, const uint32_t *pixels) {
  // The header holds each side in 16 bits; a larger one would be cut.
  if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF || !pixels)
    return PictureResult::Failed("TGA sides must be 1 to 65535");
  std::vector<uint8_t> data(TgaHeaderSize + size_t(width) * size_t(height) * 4);
  uint8_t *h = data.data();
  // The zeros stand for no identification, no colour map and a zero origin; ReadTgaPixels refuses
  // a file with a colour map or another origin.
  std::memset(h, 0, TgaHeaderSize);
  h[2] = 2;
  h[12] = uint8_t(width), h[13] = uint8_t(width >> 8);
  h[14] = uint8_t(height), h[15] = uint8_t(height >> 8);
  h[16] = 32;
  // Eight alpha bits and top-down order, so the pixels go out in memory order.
  h[17] = 0x28;
  uint8_t *out = h + TgaHeaderSize;
  for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i, out += 4) {
    uint32_t c = pixels[i];
    out[0] = uint8_t(ArgbB(c));
    out[1] = uint8_t(ArgbG(c));
    out[2] = uint8_t(ArgbR(c));
    out[3] = uint8_t(ArgbA(c));
  }
  return WritePictureFile(path, data.data(), data.size());
}

// A guess from the pixels alone: false as soon as one colour clearly exceeds its alpha, and also
// for an empty or fully opaque picture, which gives no evidence.
bool LooksPremultiplied(const uint32_t *pixels, size_t count) {
  bool someTransparent = false;
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = pixels[i];
    uint32_t a = ArgbA(c);
    if (a == 255) continue;
    someTransparent = true;
    // Handled apart because the test below divides by alpha; any colour under zero alpha rules
    // premultiplication out.
    if (a == 0) {
      if ((c & 0x00FFFFFF) != 0) return false;
      continue;
    }
    // The limit of 256 with truncating division forgives a rounding step at high alpha: for alpha
    // 128, colour 129 gives 256 and passes, 130 gives 258 and fails.
    for (uint32_t v : {ArgbR(c), ArgbG(c), ArgbB(c)})
      if (v * 255 / a > 256) return false;
  }
  return someTransparent;
}

} // namespace zolvatex

// Uncompressed true-colour TGA files.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "img/zolvatex/pictureFormats.hpp"
#include "img/zolvatex/pixelFormats.hpp"

namespace zolvatex {

namespace {

constexpr size_t TgaHeaderSize = 18;
constexpr uint8_t TgaTopDown = 0x20;

uint16_t U16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }

// Whether the descriptor fits the depth (the number of alpha bits and the
// row order are the only things it may say).
bool DescriptorFits(int32_t depth, uint8_t descriptor) {
  switch (depth) {
  case 32: return descriptor == 0x08 || descriptor == 0x28;
  case 24: return descriptor == 0x00 || descriptor == 0x20;
  case 16: return descriptor == 0x01 || descriptor == 0x21;
  default: return false;
  }
}

struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};

} // namespace

std::optional<std::vector<uint32_t>> ReadTga(const char *path, int32_t &width, int32_t &height, int32_t &bits) {
  width = height = bits = 0;
  std::string host = Platform::ResolvePath(path);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(host.c_str(), "rb"));
  if (!file) return std::nullopt;
  std::FILE *f = file.get();
  if (std::setvbuf(f, nullptr, _IOFBF, 64 * 1024) != 0) std::setvbuf(f, nullptr, _IOFBF, 1024);
  if (std::fseek(f, 0, SEEK_END) != 0) return std::nullopt;
  long fileSize = std::ftell(f);
  if (fileSize < 0 || std::fseek(f, 0, SEEK_SET) != 0) return std::nullopt;

  uint8_t h[TgaHeaderSize];
  if (std::fread(h, 1, sizeof h, f) != sizeof h) return std::nullopt;
  uint8_t idLength = h[0];
  if (h[1] != 0 || h[2] != 2) {
    // Colour-mapped, grey and run-length files.
    LogDebugLine("%s: only uncompressed true-colour TGA pictures are supported", path);
    return std::nullopt;
  }
  if (U16(h + 3) != 0 || U16(h + 5) != 0 || h[7] != 0) return std::nullopt; // colour map
  if (U16(h + 8) != 0 || U16(h + 10) != 0) return std::nullopt;            // origin
  int32_t w = U16(h + 12), ht = U16(h + 14), depth = h[16];
  uint8_t descriptor = h[17];
  if (!DescriptorFits(depth, descriptor)) return std::nullopt;
  if (!PictureSizeAllowed(w, ht)) return std::nullopt;

  const size_t bytesPerPixel = size_t(depth / 8);
  const size_t rowBytes = size_t(w) * bytesPerPixel;
  const uint64_t dataStart = TgaHeaderSize + idLength;
  if (uint64_t(fileSize) < dataStart || uint64_t(fileSize) - dataStart < uint64_t(rowBytes) * uint64_t(ht))
    return std::nullopt;
  if (std::fseek(f, long(dataStart), SEEK_SET) != 0) return std::nullopt;

  std::vector<uint32_t> pixels;
  std::vector<uint8_t> row;
  try {
    pixels.resize(size_t(w) * size_t(ht));
    row.resize(rowBytes);
  } catch (const std::bad_alloc &) {
    return std::nullopt;
  }
  const bool topDown = (descriptor & TgaTopDown) != 0;
  for (int32_t y = 0; y < ht; ++y) {
    if (std::fread(row.data(), 1, rowBytes, f) != rowBytes) return std::nullopt;
    uint32_t *out = pixels.data() + size_t(topDown ? y : ht - 1 - y) * size_t(w);
    const uint8_t *in = row.data();
    for (int32_t x = 0; x < w; ++x, in += bytesPerPixel) {
      switch (depth) {
      case 32: out[x] = MakeArgb(in[3], in[2], in[1], in[0]); break;
      case 24: out[x] = MakeArgb(255, in[2], in[1], in[0]); break;
      default: out[x] = U16(in); break;
      }
    }
  }
  width = w;
  height = ht;
  bits = depth == 24 ? 32 : depth;
  return pixels;
}

int32_t WriteTga(const char *path, int32_t width, int32_t height, const uint32_t *pixels) {
  if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF || !pixels) return -1;
  std::vector<uint8_t> data;
  try {
    data.resize(TgaHeaderSize + size_t(width) * size_t(height) * 4);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  uint8_t *h = data.data();
  std::memset(h, 0, TgaHeaderSize);
  h[2] = 2;
  h[12] = uint8_t(width), h[13] = uint8_t(width >> 8);
  h[14] = uint8_t(height), h[15] = uint8_t(height >> 8);
  h[16] = 32;
  h[17] = 0x28;
  uint8_t *out = h + TgaHeaderSize;
  for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i, out += 4) {
    uint32_t c = pixels[i];
    out[0] = uint8_t(ArgbB(c));
    out[1] = uint8_t(ArgbG(c));
    out[2] = uint8_t(ArgbR(c));
    out[3] = uint8_t(ArgbA(c));
  }
  return Platform::WriteFileAtomic(path, data.data(), data.size()) ? 0 : -1;
}

bool LooksPremultiplied(const uint32_t *pixels, size_t count) {
  bool someTransparent = false;
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = pixels[i];
    uint32_t a = ArgbA(c);
    if (a == 255) continue;
    someTransparent = true;
    if (a == 0) {
      if ((c & 0x00FFFFFF) != 0) return false;
      continue;
    }
    for (uint32_t v : {ArgbR(c), ArgbG(c), ArgbB(c)})
      if (v * 255 / a > 256) return false;
  }
  return someTransparent;
}

} // namespace zolvatex

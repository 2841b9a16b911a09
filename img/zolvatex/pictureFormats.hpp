#pragma once
// Readers and writers of the picture files the converter accepts besides its
// own texture files: TGA (pictureTga.cpp), PNG (picturePng.cpp), JPEG
// (pictureJpeg.cpp) and DDS (pictureDds.cpp). Pixels are 32-bit ARGB, rows
// top to bottom. Paths are data names or host paths (Es/Platform/paths.hpp).
//
// Every reader refuses a picture whose sides or pixel count exceed the caps
// below before it allocates anything, and the uncompressed formats check
// their data against the size of the file first.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "img/zolvatex/picture.hpp"

namespace zolvatex {

constexpr int32_t PictureMaxSide = 16384;
constexpr uint64_t PictureMaxPixels = uint64_t(16384) * 4096;
// Both sides at least 1 and within the caps.
constexpr bool PictureSizeAllowed(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= PictureMaxSide && height <= PictureMaxSide &&
         uint64_t(width) * uint64_t(height) <= PictureMaxPixels;
}

// ---- TGA ----
// Uncompressed true-colour files only. 32- and 24-bit files give ARGB pixels
// (24-bit ones with alpha 255, reported as 32 bits); 16-bit files give their
// raw 16-bit values, one per element. Rows stored bottom-up are flipped.
// None for a file that cannot be opened, a header outside these rules, a
// short file or a failed allocation.
std::optional<std::vector<uint32_t>> ReadTga(const char *path, int32_t &width, int32_t &height, int32_t &bits);
// A 32-bit top-down file (descriptor 0x28), written through a temporary file.
// 0 or -1.
int32_t WriteTga(const char *path, int32_t width, int32_t height, const uint32_t *pixels);

// Whether a picture that has straight alpha could as well be taken as
// premultiplied: some pixel is not opaque, every pixel of alpha 0 is black
// and no colour channel exceeds its alpha (c x 255 / alpha at most 256).
bool LooksPremultiplied(const uint32_t *pixels, size_t count);

// ---- external formats ----
// A picture format reached through a library. Each operation answers 0 or -1.
class IPictureFormat {
public:
  virtual ~IPictureFormat() = default;
  // The pixel plane, 4 bytes per pixel.
  virtual int32_t Load(const char *path, int32_t &width, int32_t &height, std::vector<uint32_t> &pixels) = 0;
  virtual int32_t Save(const char *path, int32_t width, int32_t height, const uint32_t *pixels) = 0;
  // One row of width x 4 bytes per image row.
  virtual int32_t LoadRows(const char *path, int32_t &height, std::vector<std::vector<uint8_t>> &rows) = 0;
};

// PNG through libpng: 8 bits per channel grey, grey with alpha, RGB and RGBA
// pictures (interlaced or not) load; palette and 16-bit pictures are refused.
// Saving writes 8-bit RGBA through a temporary file.
class PictureFormatPNG final : public IPictureFormat {
public:
  int32_t Load(const char *path, int32_t &width, int32_t &height, std::vector<uint32_t> &pixels) override;
  int32_t Save(const char *path, int32_t width, int32_t height, const uint32_t *pixels) override;
  int32_t LoadRows(const char *path, int32_t &height, std::vector<std::vector<uint8_t>> &rows) override;
};
extern PictureFormatPNG GPictureFormatPNG;

// ---- JPEG ----
// Decodes a JPEG file with sides that are powers of two into the picture
// through the JPEG library, loaded for this picture and unloaded after it.
// 0 or -1 (the picture is left empty).
int32_t ReadJpeg(Picture &picture, const char *path);
// How many pictures are being read through the JPEG library now, and whether
// it is loaded (for tests).
int32_t JpegLibraryUsers();
bool JpegLibraryLoaded();

// ---- DDS ----
// Level 0 of a DXT1-DXT5 or uncompressed 32-bit ARGB / 24-bit RGB file.
// 0 or -1 (the picture is left empty).
int32_t ReadDds(Picture &picture, const char *path, int32_t level);

} // namespace zolvatex

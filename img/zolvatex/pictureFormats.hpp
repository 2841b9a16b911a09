#pragma once
// Readers and writers of the picture files the converter accepts besides its
// own texture files: TGA (pictureTga.cpp), PNG (picturePng.cpp), JPEG
// (pictureJpeg.cpp) and DDS (pictureDds.cpp). Pixels are 32-bit ARGB, rows
// top to bottom. Readers take a stream; paths of the writers are data names
// or host paths (Es/Platform/paths.hpp).
//
// Every reader refuses a picture whose sides or pixel count exceed the caps
// below before it allocates anything, and the uncompressed formats check
// their data against the size of the file first.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "img/zolvatex/picture.hpp"
#include "img/zolvatex/pictureResult.hpp"

class QIStream;

namespace zolvatex {

constexpr int32_t PictureMaxSide = 16384;
constexpr uint64_t PictureMaxPixels = uint64_t(16384) * 4096;
// Both sides at least 1 and within the caps.
constexpr bool PictureSizeAllowed(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= PictureMaxSide && height <= PictureMaxSide &&
         uint64_t(width) * uint64_t(height) <= PictureMaxPixels;
}

// ---- the readers ----
// Every reader takes the picture from a stream (a file, an archive entry or
// a block of memory) with the same signature: level `level` of the picture
// into `picture`. Picture files hold one level only; a failed read leaves the
// picture empty.
using PictureReadFunction = PictureResult (*)(Picture &picture, QIStream &in, int32_t level);

PictureResult ReadTga(Picture &picture, QIStream &in, int32_t level);
PictureResult ReadPng(Picture &picture, QIStream &in, int32_t level);
PictureResult ReadJpeg(Picture &picture, QIStream &in, int32_t level);
PictureResult ReadDds(Picture &picture, QIStream &in, int32_t level);
// Texture files: the coded form, else the form without a code (".paa"
// 16-bit levels, ".pac" palette index levels).
PictureResult ReadPaa(Picture &picture, QIStream &in, int32_t level);
PictureResult ReadPac(Picture &picture, QIStream &in, int32_t level);

// The reader of a name's extension (".tga", ".png", ".jpg", ".dds", ".paa",
// ".pac", any case), or null.
PictureReadFunction FindPictureReader(const char *name);

// ---- TGA ----
// Uncompressed true-colour files only. 32- and 24-bit files give ARGB pixels
// (24-bit ones with alpha 255, reported as 32 bits); 16-bit files give their
// raw 16-bit values, one per element. Rows stored bottom-up are flipped.
// Fails for a header outside these rules or a short file. ReadTga takes
// 32-bit results only.
struct TgaPixels {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 0;
  std::vector<uint32_t> pixels;
};
PictureResult ReadTgaPixels(QIStream &in, TgaPixels &out);
// A 32-bit top-down file (descriptor 0x28), written through a temporary file.
PictureResult WriteTga(const char *path, int32_t width, int32_t height, const uint32_t *pixels);

// Whether a picture that has straight alpha could as well be taken as
// premultiplied: some pixel is not opaque, every pixel of alpha 0 is black
// and no colour channel exceeds its alpha (c x 255 / alpha at most 256).
bool LooksPremultiplied(const uint32_t *pixels, size_t count);

// ---- external formats ----
// A picture format reached through a library.
class IPictureFormat {
public:
  virtual ~IPictureFormat() = default;
  // The pixel plane, 4 bytes per pixel.
  virtual PictureResult Load(QIStream &in, int32_t &width, int32_t &height, std::vector<uint32_t> &pixels) = 0;
  virtual PictureResult Save(const char *path, int32_t width, int32_t height, const uint32_t *pixels) = 0;
  // One row of width x 4 bytes per image row.
  virtual PictureResult LoadRows(QIStream &in, int32_t &height, std::vector<std::vector<uint8_t>> &rows) = 0;
};

// PNG through libpng: 8 bits per channel grey, grey with alpha, RGB and RGBA
// pictures (interlaced or not) load; palette and 16-bit pictures are refused.
// Saving writes 8-bit RGBA through a temporary file.
class PictureFormatPNG final : public IPictureFormat {
public:
  PictureResult Load(QIStream &in, int32_t &width, int32_t &height, std::vector<uint32_t> &pixels) override;
  PictureResult Save(const char *path, int32_t width, int32_t height, const uint32_t *pixels) override;
  PictureResult LoadRows(QIStream &in, int32_t &height, std::vector<std::vector<uint8_t>> &rows) override;
};
extern PictureFormatPNG GPictureFormatPNG;

// ---- JPEG ----
// ReadJpeg decodes a JPEG picture with sides that are powers of two through
// the JPEG library, loaded for this picture and unloaded after it. A stream
// that ends before the last row fails.

// How many pictures are being read through the JPEG library now, and whether
// it is loaded (for tests).
int32_t JpegLibraryUsers();
bool JpegLibraryLoaded();

// ---- DDS ----
// ReadDds takes level 0 of a DXT1-DXT5 or uncompressed 32-bit ARGB / 24-bit
// RGB file.

// The largest stream a reader takes whole into memory (compressed pictures):
// more than any picture within the caps needs.
constexpr uint64_t PictureMaxStreamBytes = PictureMaxPixels * 4 + 16 * 1024 * 1024;
// The whole stream from its start; fails above PictureMaxStreamBytes or when
// the stream reads short.
PictureResult ReadWholeStream(QIStream &in, std::vector<uint8_t> &bytes);
// A whole picture file written through a temporary file; a failure carries
// the system's text of the error.
PictureResult WritePictureFile(const char *path, const void *data, size_t size);

} // namespace zolvatex

// PNG pictures through libpng. The converter was written against an older
// libpng than the one installed; the calls are the same, with two changes the
// newer library needs: it is created with its own version string (an older
// one is refused by it), and interlace handling is asked for before the
// transformations are applied, as png_read_image expects. Grey and RGB
// files written by other programs are read as those programs show them: a
// transparency key becomes alpha, and grey below 8 bits is widened.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <png.h>

#include "El/QStream/qstream.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "img/zolvatex/pictureFormats.hpp"

namespace zolvatex {

PictureFormatPNG GPictureFormatPNG;

namespace {

// Library messages go to the debugger output.
void PngMessage(png_const_charp kind, png_const_charp text) {
  std::string line = std::string(kind) + (text ? text : "") + "\n";
  Platform::DebugOutput(line.c_str());
}

[[noreturn]] void PngError(png_structp png, png_const_charp text) {
  PngMessage("libpng error: ", text);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp text) { PngMessage("libpng warning: ", text); }

// Largest allocation for one ancillary chunk (profiles, texts, ...).
constexpr png_alloc_size_t PngChunkMallocMax = 16 * 1024 * 1024;
// Palette and 16-bit pictures are refused, as the converter always did; the
// message says how to write one that is read.
constexpr const char *PngRefusal =
    "palette and 16-bit PNG pictures are not supported; write it with 8 bits per channel, RGB or RGBA, "
    "e.g. with ImageMagick: convert in.png -depth 8 PNG24:out.png (PNG32: keeps alpha)";
// Ancillary chunks whose data the library would buffer whole.
constexpr png_byte PngSkippedChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL";
constexpr int PngSkippedChunkCount = 8;

// Where the rows of a read go: one plane, or one buffer per row.
struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_infop endInfo = nullptr;
  std::vector<uint32_t> *plane = nullptr;
  std::vector<std::vector<uint8_t>> *rows = nullptr;
  std::vector<png_bytep> rowPointers;
  std::string refusal; // why the picture is refused, when it is
  int32_t width = 0;
  int32_t height = 0;
};

// The read under the library's error return. Everything that must survive a
// library error lives in the state object; its destructors run in the caller.
// The stream's bytes for the library; a short read is a library error.
void ReadFromStream(png_structp png, png_bytep data, png_size_t size) {
  auto *in = static_cast<QIStream *>(png_get_io_ptr(png));
  if (size > size_t(INT32_MAX) || in->Read(data, int(size)) != int(size)) png_error(png, "file ends early");
}

int32_t ReadUnderErrorReturn(QIStream &in, PngRead &s) {
  if (setjmp(png_jmpbuf(s.png))) return -1;
  png_uint_32 w = 0, h = 0;
  int depth = 0, colourType = 0, interlace = 0;
  png_set_read_fn(s.png, &in, ReadFromStream);
  // A chunk may claim up to 2 GB, and for texts, profiles and the like the
  // library allocates what the chunk claims before reading it (a size above
  // the limit is only a warning for them), so a small damaged file could ask
  // for that much. None of them is used here: they are skipped unread.
  png_set_chunk_malloc_max(s.png, PngChunkMallocMax);
  png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, PngSkippedChunks, PngSkippedChunkCount);
  png_set_user_limits(s.png, PictureMaxSide, PictureMaxSide);
  png_set_sig_bytes(s.png, 8);
  png_read_info(s.png, s.info);
  png_get_IHDR(s.png, s.info, &w, &h, &depth, &colourType, &interlace, nullptr, nullptr);
  const bool grey = colourType == PNG_COLOR_TYPE_GRAY;
  // Grey samples below 8 bits are widened to the full range (a 1-bit white
  // pixel is 255), as every other reader of such files shows them.
  if (depth < 8) {
    if (grey) png_set_expand_gray_1_2_4_to_8(s.png);
    else png_set_packing(s.png);
  }
  // A grey or RGB picture with a transparency key: pixels of the key colour
  // load with alpha 0, all others with 255. Without a key the alpha is 255.
  if ((colourType == PNG_COLOR_TYPE_RGB || grey) && png_get_valid(s.png, s.info, PNG_INFO_tRNS))
    png_set_tRNS_to_alpha(s.png);
  else if (colourType == PNG_COLOR_TYPE_RGB || grey)
    png_set_filler(s.png, 255, PNG_FILLER_AFTER);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s.png);
  png_set_bgr(s.png);
  png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  png_get_IHDR(s.png, s.info, &w, &h, &depth, &colourType, &interlace, nullptr, nullptr);
  // Palette pictures stay palette pictures and 16-bit ones stay 16-bit:
  // both are refused here.
  if (depth != 8 || (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA)) {
    s.refusal = PngRefusal;
    return -1;
  }
  // The sides are within the caps (user limits above), so the planes below
  // are bounded.
  if (png_get_channels(s.png, s.info) != 4 || !PictureSizeAllowed(w, h)) return -1;
  if (png_get_rowbytes(s.png, s.info) != size_t(w) * 4) return -1;
  s.rowPointers.resize(h);
  if (s.plane) {
    s.plane->assign(size_t(w) * size_t(h), 0);
    for (png_uint_32 y = 0; y < h; ++y) s.rowPointers[y] = reinterpret_cast<png_bytep>(s.plane->data() + size_t(y) * w);
  } else {
    s.rows->assign(h, {});
    for (png_uint_32 y = 0; y < h; ++y) {
      (*s.rows)[y].assign(size_t(w) * 4, 0);
      s.rowPointers[y] = (*s.rows)[y].data();
    }
  }
  png_read_image(s.png, s.rowPointers.data());
  png_read_end(s.png, s.endInfo);
  s.width = int32_t(w);
  s.height = int32_t(h);
  return 0;
}

PictureResult ReadPngStream(QIStream &in, PngRead &s) {
  in.SeekG(0);
  png_byte signature[8];
  if (in.Read(signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0)
    return PictureResult::Failed("not a PNG file");
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!s.png) return PictureResult::Failed("PNG library");
  s.info = png_create_info_struct(s.png);
  s.endInfo = s.info ? png_create_info_struct(s.png) : nullptr;
  int32_t result = s.endInfo ? ReadUnderErrorReturn(in, s) : -1;
  png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, s.endInfo ? &s.endInfo : nullptr);
  if (result == 0) return PictureResult::Done();
  return PictureResult::Failed(s.refusal.empty() ? std::string("damaged PNG file") : s.refusal);
}

// The encoded file collects in memory and is written through a temporary
// file once the library has finished.
// The buffer is reserved before the library starts, so nothing is allocated
// under the library's frames; the writer never grows it.
void WriteToBuffer(png_structp png, png_bytep data, png_size_t size) {
  auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
  if (size > out->capacity() - out->size()) png_error(png, "Write Error");
  out->insert(out->end(), data, data + size);
}

// At most what the encoded file of a picture can take: stored deflate
// blocks add 5 bytes per 64 KB and chunks 12 bytes per 8 KB of data.
size_t PngEncodedBound(int32_t width, int32_t height) {
  size_t raw = (size_t(width) * 4 + 1) * size_t(height);
  return raw + raw / 256 + 4096;
}
void FlushBuffer(png_structp) {}

struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<uint8_t> bytes;
};

int32_t WriteUnderErrorReturn(PngWrite &s, int32_t width, int32_t height, const uint32_t *pixels) {
  if (setjmp(png_jmpbuf(s.png))) return -1;
  png_set_write_fn(s.png, &s.bytes, WriteToBuffer, FlushBuffer);
  png_set_IHDR(s.png, s.info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s.png, s.info);
  png_set_bgr(s.png);
  for (int32_t y = 0; y < height; ++y)
    png_write_row(s.png, reinterpret_cast<png_const_bytep>(pixels + size_t(y) * size_t(width)));
  png_write_end(s.png, s.info);
  return 0;
}

} // namespace

PictureResult PictureFormatPNG::Load(QIStream &in, int32_t &width, int32_t &height, std::vector<uint32_t> &pixels) {
  PngRead s;
  s.plane = &pixels;
  PictureResult result = ReadPngStream(in, s);
  if (result.IsFailed()) {
    pixels.clear();
    width = height = 0;
    return result;
  }
  width = s.width;
  height = s.height;
  return result;
}

PictureResult PictureFormatPNG::LoadRows(QIStream &in, int32_t &height, std::vector<std::vector<uint8_t>> &rows) {
  PngRead s;
  s.rows = &rows;
  PictureResult result = ReadPngStream(in, s);
  if (result.IsFailed()) {
    rows.clear();
    height = 0;
    return result;
  }
  height = s.height;
  return result;
}

PictureResult PictureFormatPNG::Save(const char *path, int32_t width, int32_t height, const uint32_t *pixels) {
  if (width < 1 || height < 1 || !PictureSizeAllowed(width, height) || !pixels)
    return PictureResult::Failed("PNG picture size");
  PngWrite s;
  s.bytes.reserve(PngEncodedBound(width, height));
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!s.png) return PictureResult::Failed("PNG library");
  s.info = png_create_info_struct(s.png);
  int32_t result = s.info ? WriteUnderErrorReturn(s, width, height, pixels) : -1;
  png_destroy_write_struct(&s.png, s.info ? &s.info : nullptr);
  if (result < 0) return PictureResult::Failed("PNG encoding failed");
  return WritePictureFile(path, s.bytes.data(), s.bytes.size());
}

PictureResult ReadPng(Picture &picture, QIStream &in, int32_t level) {
  picture = Picture();
  if (level > 0) return PictureResult::Failed("a picture has one level only");
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  PictureResult result = GPictureFormatPNG.Load(in, width, height, pixels);
  if (result.IsFailed()) return result;
  picture.Create(width, height);
  std::copy(pixels.begin(), pixels.end(), picture.Pixels());
  return result;
}

} // namespace zolvatex

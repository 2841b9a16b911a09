// The JPEG decoding library as a layer over libjpeg-turbo (see jpegLayer.hpp).
#include "img/Jpeg/jpegLayer.hpp"

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "Es/Platform/paths.hpp"

namespace JpegLayer {

namespace {

std::atomic<Availability> GAvailability{Availability::Present};

// A stream with more scans than this is refused: each scan of a progressive
// picture passes over the whole coefficient plane, so a small file of many
// empty scans would otherwise take very long to decode.
constexpr int MaxScans = 500;
// The largest file a file mode reads into memory.
constexpr uint32_t MaxFileBytes = 1024u * 1024 * 1024;

struct State {
  int32_t magic = 0x4A504547;
};

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  void (*libraryEmit)(j_common_ptr, int) = nullptr;
};

// The library's messages go to the debugger output.
void OutputMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX + 2];
  cinfo->err->format_message(cinfo, text);
  std::strcat(text, "\n");
  Platform::DebugOutput(text);
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  OutputMessage(cinfo);
  std::longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
}

// The library only warns when the data ends before the last row and fills
// the missing rows with grey; a picture that ends early fails here.
void EmitMessage(j_common_ptr cinfo, int level) {
  auto *errors = reinterpret_cast<ErrorManager *>(cinfo->err);
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    OutputMessage(cinfo);
    std::longjmp(errors->jump, 1);
  }
  errors->libraryEmit(cinfo, level);
}

void ProgressCheck(j_common_ptr cinfo) {
  auto *dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (dinfo->input_scan_number > MaxScans) {
    Platform::DebugOutput("JPEG stream has too many scans\n");
    std::longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
  }
}

bool IsFileMode(int32_t mode) { return mode == ReadFileParams || mode == ReadFileImage; }
bool IsParamsMode(int32_t mode) { return mode == ReadFileParams || mode == ReadBufferParams; }

// The size divisor of an image mode, 0 for an unknown mode.
int ScaleOf(int32_t mode) {
  switch (mode) {
  case ReadFileParams:
  case ReadBufferParams:
  case ReadFileImage:
  case ReadBufferImage: return 1;
  case ReadBufferHalf: return 2;
  case ReadBufferQuarter: return 4;
  case ReadBufferEighth: return 8;
  default: return 0;
  }
}

uint8_t Clamp255(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Luma, chroma, chroma, alpha -> red, green, blue, alpha in place, with the
// usual JFIF coefficients in 16.16 fixed point.
void YccAlphaToRgba(uint8_t *row, int32_t width) {
  constexpr int32_t Half = 1 << 15;
  for (int32_t x = 0; x < width; ++x, row += 4) {
    int32_t y = row[0], cb = row[1] - 128, cr = row[2] - 128;
    int32_t r = y + ((91881 * cr + Half) >> 16);
    int32_t g = y - ((22554 * cb + 46802 * cr - Half) >> 16);
    int32_t b = y + ((116130 * cb + Half) >> 16);
    row[0] = Clamp255(r);
    row[1] = Clamp255(g);
    row[2] = Clamp255(b);
  }
}

// CMYK with the Adobe marker's inverted components, alpha -> red, green,
// blue, alpha 255 in place: each colour is what is left of white after its
// ink and the black ink, (255 - ink) x (255 - black) / 255, rounded.
void InvertedCmykToRgba(uint8_t *row, int32_t width) {
  for (int32_t x = 0; x < width; ++x, row += 4) {
    const uint32_t k = row[3];
    for (int32_t i = 0; i < 3; ++i) row[i] = uint8_t((row[i] * k + 127) / 255);
    row[3] = 255;
  }
}

// The colour space the file declares. The library takes any four-component
// file for CMYK; only the Adobe marker says so.
ImageColour DeclaredColour(const jpeg_decompress_struct &cinfo) {
  switch (cinfo.jpeg_color_space) {
  case JCS_GRAYSCALE: return ImageColour::Grey;
  case JCS_YCbCr: return ImageColour::YCbCr;
  case JCS_RGB: return ImageColour::Rgb;
  case JCS_CMYK: return cinfo.saw_Adobe_marker ? ImageColour::Cmyk : ImageColour::Unknown;
  case JCS_YCCK: return cinfo.saw_Adobe_marker ? ImageColour::Ycck : ImageColour::Unknown;
  default: return ImageColour::Unknown;
  }
}

// The whole read of the bytes. Nothing with a destructor lives in this
// frame: the library's errors leave it by longjmp.
int32_t ReadStream(Properties *p, int32_t mode, const uint8_t *bytes, uint32_t byteCount) {
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  jpeg_progress_mgr progress;
  volatile int32_t result = ErrorDecode;

  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = ErrorExit;
  errors.pub.output_message = OutputMessage;
  errors.libraryEmit = errors.pub.emit_message;
  errors.pub.emit_message = EmitMessage;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return result;
  }
  jpeg_create_decompress(&cinfo);
  progress.progress_monitor = ProgressCheck;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, bytes, byteCount);
  jpeg_read_header(&cinfo, TRUE);
  p->imageWidth = int32_t(cinfo.image_width);
  p->imageHeight = int32_t(cinfo.image_height);
  p->imageChannels = cinfo.num_components;
  p->imageColour = DeclaredColour(cinfo);
  if (IsParamsMode(mode)) {
    jpeg_destroy_decompress(&cinfo);
    return Ok;
  }

  result = ErrorUnsupported;
  if (p->decodeColour == Colour::Rgb && p->decodeChannels == 3 &&
      (cinfo.num_components == 1 || cinfo.num_components == 3)) {
    cinfo.out_color_space = JCS_RGB;
  } else if (p->decodeColour == Colour::RgbaFromYccAlpha && p->decodeChannels == 4 && cinfo.num_components == 4) {
    // Taken as stored: the components are converted below.
    cinfo.jpeg_color_space = JCS_CMYK;
    cinfo.out_color_space = JCS_CMYK;
  } else if (p->decodeColour == Colour::RgbaFromCmyk && p->decodeChannels == 4 && cinfo.num_components == 4 &&
             (p->imageColour == ImageColour::Cmyk || p->imageColour == ImageColour::Ycck)) {
    // The library turns YCCK into CMYK; both come out inverted.
    cinfo.out_color_space = JCS_CMYK;
  } else {
    jpeg_destroy_decompress(&cinfo);
    return ErrorUnsupported;
  }
  cinfo.scale_num = 1;
  cinfo.scale_denom = unsigned(ScaleOf(mode));
  jpeg_calc_output_dimensions(&cinfo);
  if (int64_t(cinfo.output_width) != p->decodeWidth || int64_t(cinfo.output_height) != p->decodeHeight ||
      cinfo.output_components != p->decodeChannels) {
    jpeg_destroy_decompress(&cinfo);
    return ErrorUnsupported;
  }

  result = ErrorDecode;
  jpeg_start_decompress(&cinfo);
  const size_t pitch = size_t(p->decodeWidth) * size_t(p->decodeChannels) + size_t(p->decodePadBytes);
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t *row = p->decodeBuffer + size_t(cinfo.output_scanline) * pitch;
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
    if (p->decodeColour == Colour::RgbaFromYccAlpha) YccAlphaToRgba(row, p->decodeWidth);
    if (p->decodeColour == Colour::RgbaFromCmyk) InvertedCmykToRgba(row, p->decodeWidth);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return Ok;
}

class LinkedModule final : public Module {
public:
  void *Symbol(const char *name) const override {
    if (GAvailability.load() != Availability::Present || !name) return nullptr;
    if (std::strcmp(name, "ijlInit") == 0) return reinterpret_cast<void *>(&Init);
    if (std::strcmp(name, "ijlRead") == 0) return reinterpret_cast<void *>(&Read);
    if (std::strcmp(name, "ijlFree") == 0) return reinterpret_cast<void *>(&Free);
    return nullptr;
  }
};

bool IsLibraryName(std::string_view name) {
  std::string n(name);
  for (char &c : n)
    if (c == '/') c = '\\';
  return Platform::CompareNoCase(n, "ijl15.dll") == 0 || Platform::CompareNoCase(n, "bin\\ijl15.dll") == 0;
}

} // namespace

int32_t Init(Properties *properties) {
  if (!properties) return ErrorArguments;
  State *state = new (std::nothrow) State;
  if (!state) return ErrorMemory;
  *properties = Properties();
  properties->internal = state;
  return Ok;
}

int32_t Read(Properties *properties, int32_t mode) {
  if (!properties) return ErrorArguments;
  if (!properties->internal) return ErrorNotInitialised;
  if (ScaleOf(mode) == 0) return ErrorArguments;
  if (!IsParamsMode(mode)) {
    Properties &p = *properties;
    if (!p.decodeBuffer || p.decodeWidth <= 0 || p.decodeHeight <= 0 || p.decodePadBytes < 0) return ErrorArguments;
  }
  if (IsFileMode(mode)) {
    if (!properties->fileName || !*properties->fileName) return ErrorArguments;
    QIFStream in;
    in.Open(properties->fileName);
    if (in.Failed()) return ErrorOpenFile;
    // Larger than any picture the callers take.
    if (in.DataSize() > MaxFileBytes) return ErrorMemory;
    std::vector<uint8_t> bytes(in.DataSize());
    if (!bytes.empty() && in.Read(bytes.data(), int(bytes.size())) != int(bytes.size())) return ErrorOpenFile;
    return ReadStream(properties, mode, bytes.data(), uint32_t(bytes.size()));
  }
  if (!properties->bytes) return ErrorArguments;
  return ReadStream(properties, mode, properties->bytes, properties->byteCount);
}

int32_t Free(Properties *properties) {
  if (!properties) return ErrorArguments;
  if (!properties->internal) return ErrorNotInitialised;
  delete static_cast<State *>(properties->internal);
  properties->internal = nullptr;
  return Ok;
}

std::unique_ptr<Module> OpenModule(std::string_view name) {
  if (GAvailability.load() == Availability::Missing || !IsLibraryName(name)) return nullptr;
  return std::make_unique<LinkedModule>();
}

Availability SetAvailability(Availability availability) { return GAvailability.exchange(availability); }

} // namespace JpegLayer

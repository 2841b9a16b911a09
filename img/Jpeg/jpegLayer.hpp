#pragma once
// The JPEG decoding library that the converter and the engine load at run
// time ("ijl15.dll" with the entry points "ijlInit", "ijlRead", "ijlFree").
// On this host the library is a layer of our own over libjpeg-turbo, linked
// into the program: "loading" it hands out its entry points by name, so no
// file from the working folder or a content folder ever supplies code.
//
// A caller fills a properties block, initialises it, reads in one of the
// modes below and frees it. Header modes fill the image width, height,
// channel count and colour space; image modes decode into the caller's buffer with the decode
// settings of the block (size, channels, colour kind, padding at the end of
// each row). Files are read through the stream layer. Data that ends before
// the last row is a decoding error. Every call answers JpegLayer::Ok or a
// negative code.

#include <cstdint>
#include <memory>
#include <string_view>

namespace JpegLayer {

// Answers of the entry points.
constexpr int32_t Ok = 0;
constexpr int32_t ErrorArguments = -1;   // no block, no file name / bytes, bad settings
constexpr int32_t ErrorNotInitialised = -2;
constexpr int32_t ErrorOpenFile = -3;    // the named file cannot be opened
constexpr int32_t ErrorDecode = -4;      // not a JPEG stream, or a fatal decoding error
constexpr int32_t ErrorUnsupported = -5; // channel count / colour kind / size that cannot be produced
constexpr int32_t ErrorMemory = -6;

// Read modes (the values the callers pass).
constexpr int32_t ReadFileParams = 0;    // header of the named file
constexpr int32_t ReadBufferParams = 1;  // header of the bytes in memory
constexpr int32_t ReadFileImage = 2;     // whole image of the named file
constexpr int32_t ReadBufferImage = 3;   // whole image of the bytes in memory
constexpr int32_t ReadBufferHalf = 15;   // the bytes in memory at one half,
constexpr int32_t ReadBufferQuarter = 17; // one quarter
constexpr int32_t ReadBufferEighth = 19; // and one eighth of the size

// Colour kinds of the decoded pixels.
enum class Colour : int32_t {
  None = 0,
  // 3 bytes per pixel, red, green, blue (grey pictures are widened).
  Rgb = 1,
  // 4 bytes per pixel, red, green, blue, alpha: a 4-component picture stored
  // as luma, two chroma components and alpha.
  RgbaFromYccAlpha = 2,
  // 4 bytes per pixel, red, green, blue and an alpha of 255: a picture whose
  // file declares it CMYK or YCCK (ImageColour::Cmyk, ImageColour::Ycck).
  RgbaFromCmyk = 3,
};

// The colour space of the stored components, as the file declares it.
enum class ImageColour : int32_t {
  // Nothing declared that the layer relies on: a file of four components
  // without the Adobe marker (the library only guesses CMYK for it), or of
  // a component count no colour space has.
  Unknown = 0,
  Grey = 1,
  YCbCr = 2,
  Rgb = 3,
  // CMYK or YCCK, declared by the Adobe marker. Such files store every
  // component inverted (0 is full ink), as the writers of that marker do.
  Cmyk = 4,
  Ycck = 5,
};

struct Properties {
  // What to read: a file by name (a data name or a host path) or bytes.
  const char *fileName = nullptr;
  const uint8_t *bytes = nullptr;
  uint32_t byteCount = 0;
  // Read back by every mode: the stored picture's size and components.
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  int32_t imageChannels = 0;
  ImageColour imageColour = ImageColour::Unknown;
  // Decode settings of the image modes.
  int32_t decodeWidth = 0;
  int32_t decodeHeight = 0;
  int32_t decodeChannels = 0;
  Colour decodeColour = Colour::None;
  int32_t decodePadBytes = 0; // bytes after each row
  uint8_t *decodeBuffer = nullptr;
  // Owned by the layer between Init and Free.
  void *internal = nullptr;
};

using InitFunction = int32_t (*)(Properties *properties);
using ReadFunction = int32_t (*)(Properties *properties, int32_t mode);
using FreeFunction = int32_t (*)(Properties *properties);

// The entry points themselves.
int32_t Init(Properties *properties);
int32_t Read(Properties *properties, int32_t mode);
int32_t Free(Properties *properties);

// A loaded library: its entry points by their exported names.
class Module {
public:
  virtual ~Module() = default;
  // The entry point of that name, or null.
  virtual void *Symbol(const char *name) const = 0;
};

// "Loads" the library by one of the names it is known by ("ijl15.dll",
// "bin\ijl15.dll", compared ignoring case and separator kind). Null when the
// name is another one or the layer is switched off.
std::unique_ptr<Module> OpenModule(std::string_view name);

// For tests: how the layer answers OpenModule.
enum class Availability : int32_t {
  Present,      // the library with all entry points
  Missing,      // no library is found
  NoEntryPoints // a library without the entry points
};
Availability SetAvailability(Availability availability);

} // namespace JpegLayer

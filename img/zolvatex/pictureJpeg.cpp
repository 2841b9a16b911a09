// JPEG pictures through the JPEG library (jpegLayer.hpp), which the
// converter loads for each picture it reads and unloads after it.
#include <vector>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "img/Jpeg/jpegLayer.hpp"
#include "img/zolvatex/pictureFormats.hpp"
#include "img/zolvatex/pixelFormats.hpp"

namespace zolvatex {

namespace {

// Source position of the check on the channel count.
constexpr const char *JpegCheckFile = "img/Picture/picture";
constexpr int JpegCheckLine = 800;

// The converter's binding of the JPEG library.
struct PicJpegLibrary {
  std::unique_ptr<JpegLayer::Module> module;
  JpegLayer::InitFunction init = nullptr;
  JpegLayer::ReadFunction read = nullptr;
  JpegLayer::FreeFunction free = nullptr;
  int32_t users = 0;

  void Load() {
    module = JpegLayer::OpenModule("bin\\ijl15.dll");
    if (!module) module = JpegLayer::OpenModule("ijl15.dll");
    if (!module) {
      LogDebugLine("No jpg import library found");
      return;
    }
    init = reinterpret_cast<JpegLayer::InitFunction>(module->Symbol("ijlInit"));
    read = reinterpret_cast<JpegLayer::ReadFunction>(module->Symbol("ijlRead"));
    free = reinterpret_cast<JpegLayer::FreeFunction>(module->Symbol("ijlFree"));
    // Loading and unloading happen once per picture: lines for the system's
    // own developers, kept off a release build's console.
    if (init && read && free) {
      LogDeveloperLine("JPGLibrary loaded");
    } else {
      LogDebugLine("Required JPG functions not found.");
      Unload();
    }
  }
  void Unload() {
    if (!module) return;
    LogDeveloperLine("JPGLibrary unloaded");
    module.reset();
    init = nullptr;
    read = nullptr;
    free = nullptr;
  }
  void AddUser() {
    if (users++ == 0) Load();
  }
  void ReleaseUser() {
    if (--users == 0) Unload();
  }
};

PicJpegLibrary GPicJpegLibrary;

// Steps 2-6 of a read with the library in use; the picture is filled on 0.
int32_t DecodeJpeg(PicJpegLibrary &lib, Picture &picture, const std::vector<uint8_t> &bytes) {
  JpegLayer::Properties props;
  if (!lib.init || lib.init(&props) != JpegLayer::Ok) return -1;
  int32_t result = -1;
  props.bytes = bytes.data();
  props.byteCount = uint32_t(bytes.size());
  if (lib.read(&props, JpegLayer::ReadBufferParams) == JpegLayer::Ok && IsPowerOfTwo(props.imageWidth) &&
      IsPowerOfTwo(props.imageHeight) && PictureSizeAllowed(props.imageWidth, props.imageHeight)) {
    const int32_t w = props.imageWidth, h = props.imageHeight;
    int32_t channels = 0;
    JpegLayer::Colour colour = JpegLayer::Colour::None;
    switch (props.imageChannels) {
    case 1:
    case 3:
      channels = 3;
      colour = JpegLayer::Colour::Rgb;
      break;
    case 4:
      // A file that declares CMYK or YCCK is a colour picture without
      // alpha; any other four-component file is luma, chroma and alpha.
      channels = 4;
      colour = props.imageColour == JpegLayer::ImageColour::Cmyk || props.imageColour == JpegLayer::ImageColour::Ycck
                   ? JpegLayer::Colour::RgbaFromCmyk
                   : JpegLayer::Colour::RgbaFromYccAlpha;
      break;
    default: FailedCheck(JpegCheckFile, JpegCheckLine, "Unsupported"); break;
    }
    // The sides are within the caps, so the planes are bounded.
    std::vector<uint8_t> buffer;
    if (channels != 0) {
      picture.Create(w, h);
      buffer.resize(size_t(w) * size_t(h) * size_t(channels));
    }
    if (channels != 0) {
      props.decodeWidth = w;
      props.decodeHeight = h;
      props.decodeChannels = channels;
      props.decodeColour = colour;
      props.decodePadBytes = 0;
      props.decodeBuffer = buffer.data();
      if (lib.read(&props, JpegLayer::ReadBufferImage) == JpegLayer::Ok) {
        uint32_t *out = picture.Pixels();
        const uint8_t *in = buffer.data();
        for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i, in += channels)
          out[i] = MakeArgb(channels == 4 ? in[3] : 255, in[0], in[1], in[2]);
        result = 0;
      }
    }
  }
  lib.free(&props);
  return result;
}

} // namespace

PictureResult ReadJpeg(Picture &picture, QIStream &in, int32_t level) {
  picture = Picture();
  if (level > 0) return PictureResult::Failed("a picture has one level only");
  std::vector<uint8_t> bytes;
  PictureResult read = ReadWholeStream(in, bytes);
  if (read.IsFailed()) return read;
  GPicJpegLibrary.AddUser();
  int32_t result = DecodeJpeg(GPicJpegLibrary, picture, bytes);
  GPicJpegLibrary.ReleaseUser();
  if (result < 0) {
    picture = Picture();
    return PictureResult::Failed("JPEG picture cannot be decoded");
  }
  return PictureResult::Done();
}

int32_t JpegLibraryUsers() { return GPicJpegLibrary.users; }
bool JpegLibraryLoaded() { return GPicJpegLibrary.module != nullptr; }

} // namespace zolvatex

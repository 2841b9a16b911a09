// Picture file readers over arbitrary bytes, read from memory under a name
// with the reader's extension (PICTURE_EXTENSION): a load either succeeds
// with a consistent picture or fails with an empty one.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "El/QStream/qstream.hpp"
#include "img/Jpeg/jpegLayer.hpp"
#include "img/zolvatex/picture.hpp"

namespace {

// Pictures that decode to millions of pixels only make the run slow; the size
// caps themselves are covered by the unit tests.
bool TooLargeToBother(const uint8_t *data, size_t size) {
  std::string ext = PICTURE_EXTENSION;
  if (ext == ".jpg") {
    JpegLayer::Properties props;
    if (JpegLayer::Init(&props) != JpegLayer::Ok) return true;
    props.bytes = data;
    props.byteCount = uint32_t(size);
    bool large = JpegLayer::Read(&props, JpegLayer::ReadBufferParams) == JpegLayer::Ok &&
                 int64_t(props.imageWidth) * props.imageHeight > (1 << 20);
    JpegLayer::Free(&props);
    return large;
  }
  if (ext == ".png" && size >= 24) {
    auto u32 = [&](size_t o) { return uint64_t(data[o]) << 24 | data[o + 1] << 16 | data[o + 2] << 8 | data[o + 3]; };
    return u32(16) * u32(20) > (1 << 20);
  }
  return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (TooLargeToBother(data, size)) return 0;
  QIStrStream in;
  in.Init(data, uint32_t(size));
  zolvatex::Picture picture;
  std::string name = std::string("fuzz") + PICTURE_EXTENSION;
  zolvatex::PictureResult result = picture.Load(in, name.c_str(), 0);
  if (result.Ok()) {
    if (picture.Width() <= 0 || picture.Height() <= 0 || !picture.HasPixels()) abort();
    volatile uint32_t sink = picture.Pixels()[picture.PixelCount() - 1];
    (void)sink;
  } else if (!result.IsFailed() || picture.Width() != 0 || picture.HasPixels()) {
    abort();
  }
  return 0;
}

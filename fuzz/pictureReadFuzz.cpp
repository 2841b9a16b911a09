// Picture file readers over arbitrary bytes. The bytes become a file with the
// reader's extension (PICTURE_EXTENSION) and are loaded as a picture: a load
// either succeeds with a consistent picture or fails with an empty one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "img/zolvatex/jpegLayer.hpp"
#include "img/zolvatex/picture.hpp"

namespace {

std::string GPath;

void RemoveFile() {
  std::error_code ec;
  std::filesystem::remove(GPath, ec);
}

const std::string &FilePath() {
  if (GPath.empty()) {
    std::random_device random;
    GPath = (std::filesystem::temp_directory_path() /
             ("picture-fuzz-" + std::to_string(random()) + "-" + std::to_string(random()) + PICTURE_EXTENSION))
                .string();
    std::atexit(RemoveFile);
  }
  return GPath;
}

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
  const std::string &path = FilePath();
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);

  zolvatex::Picture picture;
  int32_t result = picture.Load(path.c_str(), 0);
  if (result == 0) {
    if (picture.Width() <= 0 || picture.Height() <= 0 || !picture.HasPixels()) abort();
    volatile uint32_t sink = picture.Pixels()[picture.PixelCount() - 1];
    (void)sink;
  } else if (result != -1 || picture.Width() != 0 || picture.HasPixels()) {
    abort();
  }
  return 0;
}

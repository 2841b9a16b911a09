// Texture file readers over arbitrary bytes. The first byte picks the wanted
// level; the rest is the file, read as a coded file and as both code-less
// forms. Whatever they decode must be a consistent picture.
#include <cstdint>
#include <cstdlib>

#include "El/QStream/qstream.hpp"
#include "img/zolvatex/textureFile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  int32_t level = data[0] & 15;
  QIStrStream in(data + 1, uint32_t(size - 1));
  using Reader = zolvatex::PictureResult (*)(zolvatex::Picture &, QIStream &, int32_t);
  for (Reader read : {Reader(zolvatex::ReadTextureFile), Reader(zolvatex::ReadLegacyPaa),
                      Reader(zolvatex::ReadLegacyPac)}) {
    zolvatex::Picture picture;
    in.SeekG(0);
    zolvatex::PictureResult result = read(picture, in, level);
    if (result.Ok()) {
      if (picture.Width() <= 0 || picture.Height() <= 0) abort();
      picture.MakePixels();
      if (!picture.HasPixels()) abort();
      volatile uint32_t sink = picture.Pixels()[picture.PixelCount() - 1];
      (void)sink;
    } else if (result.IsFailed() && picture.Width() != 0) {
      abort();
    }
  }
  return 0;
}

// Loading and saving pictures by file extension, and the choice of the
// texture writer.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "El/QStream/fileBuffer.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "img/zolvatex/picture.hpp"
#include "img/zolvatex/pictureFormats.hpp"
#include "img/zolvatex/pixelFormats.hpp"
#include "img/zolvatex/textureFile.hpp"
#include "img/zolvatex/textureHints.hpp"

namespace zolvatex {

namespace {

// Fills a picture from a reader's pixel plane; TGA pictures whose colours
// never exceed their alpha are taken as premultiplied.
int32_t TakePixels(Picture &picture, int32_t width, int32_t height, const std::vector<uint32_t> &pixels,
                   bool detectPremultiplied) {
  try {
    picture.Create(width, height);
  } catch (const std::bad_alloc &) {
    picture = Picture();
    return -1;
  }
  std::copy(pixels.begin(), pixels.end(), picture.Pixels());
  if (detectPremultiplied) picture.SetPremultiplied(LooksPremultiplied(picture.Pixels(), picture.PixelCount()));
  return 0;
}

} // namespace

int32_t Picture::Load(const char *path, int32_t level) {
  *this = Picture();
  const char *ext = FileExtension(path);
  bool paa = stricmp(ext, ".paa") == 0;
  if (paa || stricmp(ext, ".pac") == 0) {
    QIFStream in;
    in.Open(path);
    if (in.Failed()) return -1;
    int32_t result = ReadTextureFile(*this, in, level);
    if (result < 0) result = paa ? ReadLegacyPaa(*this, in, level) : ReadLegacyPac(*this, in, level);
    if (result < 0) *this = Picture();
    return result;
  }
  if (stricmp(ext, ".dds") == 0) return ReadDds(*this, path, level);
  // Picture files hold one level only.
  if (level > 0) return -1;
  if (stricmp(path, "#transparent#") == 0) {
    Create(8, 8);
    _premultiplied = true;
    return 0;
  }
  if (stricmp(ext, ".tga") == 0) {
    int32_t width = 0, height = 0, bits = 0;
    auto pixels = ReadTga(path, width, height, bits);
    // 16-bit files are not taken.
    if (!pixels || bits != 32) return -1;
    return TakePixels(*this, width, height, *pixels, true);
  }
  if (stricmp(ext, ".jpg") == 0) return ReadJpeg(*this, path);
  if (stricmp(ext, ".png") == 0) {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    if (GPictureFormatPNG.Load(path, width, height, pixels) < 0) return -1;
    return TakePixels(*this, width, height, pixels, false);
  }
  return -1;
}

int32_t Picture::Save(const char *path, const TextureHints *hints, std::string *errorText) {
  const char *ext = FileExtension(path);
  if (stricmp(ext, ".tga") == 0 || stricmp(ext, ".png") == 0) {
    // Written by the picture file writers, not as a texture.
    MakePixels();
    ApplyMaximumColour();
    if (!HasPixels()) return -1;
    if (stricmp(ext, ".tga") == 0) return WriteTga(path, _width, _height, Pixels());
    return GPictureFormatPNG.Save(path, _width, _height, Pixels());
  }
  // Without given hints, the hints list answers by the target's file name.
  const TextureHints &use = hints ? *hints : FindTextureHints(path);

  QOFStream out;
  out.Open(path);
  if (out.Failed()) {
    const char *reason = LSErrorText(out.GetError());
    if (errorText) *errorText = std::string("Cannot open for writing (") + reason + ")";
    LogDebugLine("Cannot open %s for writing (%s)", path, reason);
    return -1;
  }
  bool isPaa = stricmp(ext, ".paa") == 0;
  if (SelectTextureWriter(*this, out, use, isPaa) < 0 || out.Failed()) {
    // Drop the partial file: the target stays as it was.
    out.Abort();
    return -1;
  }
  out.Close();
  if (out.Failed()) {
    if (errorText) *errorText = "Failed to close output stream";
    return -1;
  }
  return 0;
}

int32_t SelectTextureWriter(Picture &picture, QOStream &out, const TextureHints &hints, bool isPaa) {
  TexFormat format = hints._format;
  bool pow2 = IsPowerOfTwo(picture.Width()) && IsPowerOfTwo(picture.Height());
  if (pow2) {
    while (hints._limitSize < picture.Width() || hints._limitSize < picture.Height()) {
      if (!picture.Halve(hints)) break;
    }
    if (hints._autoreduce && picture.HasPixels() && picture.PixelCount() > 0) {
      const uint32_t *p = picture.Pixels();
      size_t n = picture.PixelCount();
      bool allEqual = true, opaque = true;
      for (size_t i = 0; i < n; ++i) {
        if (p[i] != p[0]) allEqual = false;
        if (ArgbA(p[i]) < 240) opaque = false;
      }
      if (allEqual) {
        uint32_t colour = p[0];
        Picture small = picture;
        small.Create(std::min(picture.Width(), 4), std::min(picture.Height(), 4));
        std::fill(small.Pixels(), small.Pixels() + small.PixelCount(), colour);
        small.SetPremultiplied(picture.Premultiplied());
        small.SetAverageColour(picture.AverageColourValue());
        small.SetMaximumColour(picture.MaximumColour());
        small.SetProcText(picture.ProcText());
        picture = std::move(small);
      }
      if (opaque && format >= TexFormat::DXT2 && format <= TexFormat::DXT5) format = TexFormat::DXT1;
    }
  } else if (format >= TexFormat::DXT1 && format <= TexFormat::DXT5) {
    format = TexFormat::Default;
  }

  switch (format) {
  case TexFormat::ARGB1555: return WriteTextureARGB1555(picture, out, hints);
  case TexFormat::ARGB4444:
  case TexFormat::ARGB8888: return WriteTextureARGB4444(picture, out, hints);
  case TexFormat::AI88: return WriteTextureAI88(picture, out, hints);
  case TexFormat::DXT1: return WriteTextureDXT1(picture, out, hints);
  case TexFormat::DXT2: return WriteTextureDXT2to5(picture, out, hints, DxtKind::DXT2);
  case TexFormat::DXT3: return WriteTextureDXT2to5(picture, out, hints, DxtKind::DXT3);
  case TexFormat::DXT4: return WriteTextureDXT2to5(picture, out, hints, DxtKind::DXT4);
  case TexFormat::DXT5: return WriteTextureDXT2to5(picture, out, hints, DxtKind::DXT5);
  case TexFormat::P8: return WriteTextureP8(picture, out, hints);
  default: break;
  }

  bool dxt = hints._enableDXT && picture.Width() >= 4 && picture.Height() >= 4 && IsPowerOfTwo(picture.Width()) &&
             IsPowerOfTwo(picture.Height());
  if (!isPaa) return dxt ? WriteTextureDXT1(picture, out, hints) : WriteTextureARGB1555(picture, out, hints);
  picture.MakePixels();
  bool zeroOrFull = true;
  const uint32_t *p = picture.Pixels();
  for (size_t i = 0, n = picture.PixelCount(); i < n && zeroOrFull; ++i) {
    uint32_t a = ArgbA(p[i]);
    zeroOrFull = a == 0 || a == 255;
  }
  if (zeroOrFull) return dxt ? WriteTextureDXT1(picture, out, hints) : WriteTextureARGB1555(picture, out, hints);
  return dxt ? WriteTextureDXT2to5(picture, out, hints, DxtKind::DXT5) : WriteTextureARGB4444(picture, out, hints);
}

} // namespace zolvatex

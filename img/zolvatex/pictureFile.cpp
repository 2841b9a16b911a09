// Loading and saving pictures by file extension, and the choice of the
// texture writer.
#include <algorithm>
#include <string>
#include <vector>

#include "El/Math/scalarHelpers.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "img/zolvatex/picture.hpp"
#include "img/zolvatex/pictureFormats.hpp"
#include "img/zolvatex/pixelFormats.hpp"
#include "img/zolvatex/textureFile.hpp"
#include "img/zolvatex/textureHints.hpp"

namespace zolvatex {

namespace {

// One reader per picture extension.
struct PictureReaderEntry {
  // Compared with the dot and without regard to case.
  const char *extension;
  PictureReadFunction read;
};
constexpr PictureReaderEntry PictureReaders[] = {
    {".paa", ReadPaa}, {".pac", ReadPac}, {".dds", ReadDds},
    {".tga", ReadTga}, {".jpg", ReadJpeg}, {".png", ReadPng},
};

// The reason of a failed write: the system's text of the thread's last
// error, else the stream's.
std::string WriteFailureReason(const char *what, LSError streamError) {
  return std::string(what) + " (" + Platform::LastErrorText(LSErrorText(streamError)) + ")";
}

} // namespace

// The whole extension has to match an entry, so ".jpeg" finds nothing although ".jpg" does.
// Callers must test for null before they use the result.
PictureReadFunction FindPictureReader(const char *name) {
  const char *ext = FileExtension(name);
  for (const PictureReaderEntry &entry : PictureReaders)
    if (stricmp(ext, entry.extension) == 0) return entry.read;
  return nullptr;
}

namespace {

// Tries the coded form first and the form without a code only when that fails. The second result
// replaces the first, so when both fail the caller sees the reason of the legacy reader.
PictureResult ReadTexture(Picture &picture, QIStream &in, int32_t level, bool paa) {
  in.SeekG(0);
  PictureResult result = ReadTextureFile(picture, in, level);
  if (result.IsFailed()) result = paa ? ReadLegacyPaa(picture, in, level) : ReadLegacyPac(picture, in, level);
  if (result.IsFailed()) picture = Picture();
  return result;
}

} // namespace

// The extension decides only which legacy form is tried; the coded form is read the same way for
// both.
PictureResult ReadPaa(Picture &picture, QIStream &in, int32_t level) { return ReadTexture(picture, in, level, true); }
PictureResult ReadPac(Picture &picture, QIStream &in, int32_t level) { return ReadTexture(picture, in, level, false); }

PictureResult ReadWholeStream(QIStream &in, std::vector<uint8_t> &bytes) {
  uint32_t size = in.DataSize();
  // Checked before the resize, so a huge stream costs no memory. The cap is 285212672 bytes, which
  // also keeps the int cast of the read in range.
  if (size > PictureMaxStreamBytes) return PictureResult::Failed("file too large");
  bytes.resize(size);
  in.SeekG(0);
  // An empty stream is no failure here: it gives an empty vector, and the decoder has to refuse
  // it.
  if (size > 0 && in.Read(bytes.data(), int(size)) != int(size)) {
    bytes.clear();
    return PictureResult::Failed("file cannot be read whole");
  }
  return PictureResult::Done();
}

PictureResult WritePictureFile(const char *path, const void *data, size_t size) {
  // Clears the thread's last error, so that a failure below is not explained by the text of some
  // earlier one.
  Platform::SetLastError(0);
  if (Platform::WriteFileAtomic(path, data, size, Platform::TargetLinks::Follow)) return PictureResult::Done();
  // The text is taken before anything is logged, since the logging could itself change the
  // thread's last error. The write returns only a bool, hence the general stream error as the
  // fallback text.
  std::string reason = WriteFailureReason("Cannot write", LSUnknownError);
  // The caller's error line gives the reason on the console.
  LogDeveloperLine("%s: %s", path, reason.c_str());
  return PictureResult::Failed(reason);
}

// The name serves only to pick the reader and to word the error; the data comes from the stream,
// so it may be the name of an archive entry.
PictureResult Picture::Load(QIStream &in, const char *name, int32_t level) {
  *this = Picture();
  PictureReadFunction read = FindPictureReader(name);
  if (!read) return PictureResult::Failed(std::string("no reader for the file type of ") + name);
  PictureResult result = read(*this, in, level);
  if (result.IsFailed()) *this = Picture();
  return result;
}

// Opens the file and passes it to the stream overload. The name "#transparent#", in any case,
// stands for a built-in 8x8 picture and touches no file.
PictureResult Picture::Load(const char *path, int32_t level) {
  *this = Picture();
  if (stricmp(path, "#transparent#") == 0) {
    // Picture files hold one level only.
    if (level > 0) return PictureResult::Failed("a picture has one level only");
    Create(8, 8);
    _premultiplied = true;
    return PictureResult::Done();
  }
  // Asked before the file is opened, so an unsupported type is reported as such and not as a file
  // that cannot be opened.
  if (!FindPictureReader(path)) return PictureResult::Failed(std::string("no reader for the file type of ") + path);
  QIFStream in;
  Platform::SetLastError(0);
  in.Open(path);
  if (in.Failed())
    return PictureResult::Failed(std::string("cannot open ") + path + " (" + Platform::LastErrorText("cannot be read") + ")");
  return Load(in, path, level);
}

// The target is the user's: a link in its name is written through.
PictureResult Picture::Save(const char *path, const TextureHints *hints) {
  const char *ext = FileExtension(path);
  if (stricmp(ext, ".tga") == 0 || stricmp(ext, ".png") == 0) {
    // Written by the picture file writers, not as a texture.
    MakePixels();
    // The TGA and PNG writers get only the size and the pixels, so the maximum colour has to be
    // multiplied into the pixels first. This changes the picture itself, not a copy.
    ApplyMaximumColour();
    if (!HasPixels()) return PictureResult::Failed("the picture has no pixels");
    if (stricmp(ext, ".tga") == 0) return WriteTga(path, _width, _height, Pixels());
    return GPictureFormatPNG.Save(path, _width, _height, Pixels());
  }
  // Without given hints, the hints list answers by the target's file name.
  const TextureHints &use = hints ? *hints : FindTextureHints(path);

  // As in WritePictureFile, an old error must not end up in the reason of a failed open.
  Platform::SetLastError(0);
  QOFStream out;
  out.SetTargetLinks(Platform::TargetLinks::Follow);
  out.Open(path);
  if (out.Failed()) {
    std::string reason = WriteFailureReason("Cannot open for writing", out.GetError());
    // The caller's error line gives the reason on the console.
    LogDeveloperLine("%s: %s", path, reason.c_str());
    return PictureResult::Failed(reason);
  }
  bool isPaa = stricmp(ext, ".paa") == 0;
  // The picture is passed by reference and may come back halved or reduced to a single small
  // block, so the size after Save can differ from the size before it.
  PictureResult written = SelectTextureWriter(*this, out, use, isPaa);
  if (written.IsFailed() || out.Failed()) {
    // A stream error goes before the writer's own reason, because it carries the system's text.
    // The reason is built before Abort, which could change the error state.
    std::string reason = out.Failed() ? WriteFailureReason("Cannot write", out.GetError()) : written.Reason();
    // Drop the partial file: the target stays as it was.
    out.Abort();
    return PictureResult::Failed(reason);
  }
  // Closing can fail as well, so success is reported only after it, and the last error is cleared
  // again for its message.
  Platform::SetLastError(0);
  out.Close();
  if (out.Failed()) return PictureResult::Failed(WriteFailureReason("Failed to close output stream", out.GetError()));
  return PictureResult::Done();
}

// Settles size and format, then calls one writer. A format named in the hints is used if the sides
// allow it; otherwise the choice falls to the file type, the alpha values and whether DXT is
// possible.
PictureResult SelectTextureWriter(Picture &picture, QOStream &out, const TextureHints &hints, bool isPaa) {
  TexFormat format = hints._format;
  bool pow2 = IsPowerOfTwo(picture.Width()) && IsPowerOfTwo(picture.Height());
  if (pow2) {
    // Halves until both sides fit: 1024x256 with a limit of 256 goes to 512x128 and then 256x64.
    // The break is needed because a side of 1 cannot be halved; a 1024x1 picture stays above the
    // limit instead of looping forever.
    while (hints._limitSize < picture.Width() || hints._limitSize < picture.Height()) {
      if (!picture.Halve(hints)) break;
    }
    if (hints._autoreduce && picture.HasPixels() && picture.PixelCount() > 0) {
      const uint32_t *p = picture.Pixels();
      size_t n = picture.PixelCount();
      bool allEqual = true, opaque = true;
      for (size_t i = 0; i < n; ++i) {
        if (p[i] != p[0]) allEqual = false;
        // Alpha of 240 and more counts as opaque here, so a slightly uneven alpha channel does not
        // hold back the change to DXT1.
        if (ArgbA(p[i]) < 240) opaque = false;
      }
      if (allEqual) {
        // Copied out because p points into the pixels that the assignment below replaces; p must
        // not be used after it.
        uint32_t colour = p[0];
        Picture small = picture;
        // One colour needs no more than one 4x4 block: 1024x1024 becomes 4x4, while 2x8 becomes
        // 2x4, as a side is never enlarged. The properties set below are carried over explicitly
        // after Create.
        small.Create(std::min(picture.Width(), 4), std::min(picture.Height(), 4));
        std::fill(small.Pixels(), small.Pixels() + small.PixelCount(), colour);
        small.SetPremultiplied(picture.Premultiplied());
        small.SetAverageColour(picture.AverageColourValue());
        small.SetMaximumColour(picture.MaximumColour());
        small.SetProcText(picture.ProcText());
        picture = std::move(small);
      }
      // DXT1 takes 8 bytes per block instead of 16, and an opaque picture has no alpha to lose.
      // The test relies on DXT2 to DXT5 being consecutive in the enumeration.
      if (opaque && format >= TexFormat::DXT2 && format <= TexFormat::DXT5) format = TexFormat::DXT1;
    }
  } else if (format >= TexFormat::DXT1 && format <= TexFormat::DXT5) {
    // The DXT writers are used only for sides that are powers of two; the automatic choice below
    // then finds dxt false and takes a 16-bit format.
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

  // The sides are tested again because a picture with the default format arrives here whatever its
  // size, and a DXT block covers 4x4 pixels.
  bool dxt = hints._enableDXT && picture.Width() >= 4 && picture.Height() >= 4 && IsPowerOfTwo(picture.Width()) &&
             IsPowerOfTwo(picture.Height());
  // Outside ".paa" the alpha values are not examined: the choice is between two formats with at
  // most one bit of alpha.
  if (!isPaa) return dxt ? WriteTextureDXT1(picture, out, hints) : WriteTextureARGB1555(picture, out, hints);
  picture.MakePixels();
  bool zeroOrFull = true;
  const uint32_t *p = picture.Pixels();
  // Stops at the first alpha between the extremes. The test is strict, unlike the limit of 240
  // above: a single pixel of alpha 254 leads to a format with graded alpha.
  for (size_t i = 0, n = picture.PixelCount(); i < n && zeroOrFull; ++i) {
    uint32_t a = ArgbA(p[i]);
    zeroOrFull = a == 0 || a == 255;
  }
  if (zeroOrFull) return dxt ? WriteTextureDXT1(picture, out, hints) : WriteTextureARGB1555(picture, out, hints);
  return dxt ? WriteTextureDXT2to5(picture, out, hints, DxtKind::DXT5) : WriteTextureARGB4444(picture, out, hints);
}

} // namespace zolvatex

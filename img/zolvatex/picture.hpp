#pragma once
// The image a texture conversion works on: size, an optional palette with an
// index plane, 32-bit ARGB pixels (alpha in the top byte), the premultiplied
// flag, the average and maximum colour and the text of a PROC block.
// A picture owns its planes; copying copies everything.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "img/TextureFile/textureFormat.hpp"
#include "img/zolvatex/pictureResult.hpp"

class QIStream;

namespace zolvatex {

struct TextureHints;

// Palette entries that stand for "transparent" (textureFormat.hpp).
using TextureFile::PaletteTransparentKey;
using TextureFile::PaletteTransparentKeyAlt;

class Picture {
public:
  Picture() = default;
  // An empty pixel plane of the given size (all pixels 0).
  Picture(int32_t width, int32_t height);

  int32_t Width() const { return _width; }
  int32_t Height() const { return _height; }

  bool HasPixels() const { return !_pixels.empty(); }
  uint32_t *Pixels() { return _pixels.data(); }
  const uint32_t *Pixels() const { return _pixels.data(); }
  uint32_t &Pixel(int32_t x, int32_t y) { return _pixels[size_t(y) * size_t(_width) + size_t(x)]; }
  uint32_t Pixel(int32_t x, int32_t y) const { return _pixels[size_t(y) * size_t(_width) + size_t(x)]; }
  size_t PixelCount() const { return size_t(_width) * size_t(_height); }

  bool HasIndices() const { return !_indices.empty(); }
  uint8_t *Indices() { return _indices.data(); }
  const uint8_t *Indices() const { return _indices.data(); }
  // Allocates the index plane (all 0) or frees it.
  void CreateIndices() { _indices.assign(PixelCount(), 0); }
  void FreeIndices() { _indices.clear(); _indices.shrink_to_fit(); }
  void FreePixels() { _pixels.clear(); _pixels.shrink_to_fit(); }

  // Palette of up to 256 ARGB entries; entries past the count are 0.
  int32_t PaletteCount() const { return _paletteCount; }
  uint32_t *Palette() { return _palette.data(); }
  const uint32_t *Palette() const { return _palette.data(); }
  void SetPaletteCount(int32_t count) { _paletteCount = count; }

  bool Premultiplied() const { return _premultiplied; }
  void SetPremultiplied(bool on) { _premultiplied = on; }
  uint32_t AverageColourValue() const { return _averageColour; }
  void SetAverageColour(uint32_t c) { _averageColour = c; }
  uint32_t MaximumColour() const { return _maximumColour; }
  void SetMaximumColour(uint32_t c) { _maximumColour = c; }
  const std::string &ProcText() const { return _procText; }
  void SetProcText(std::string text) { _procText = std::move(text); }

  // Replaces the picture by an empty one of the given size.
  void Create(int32_t width, int32_t height);

  // When there is an index plane and no pixel plane: every pixel becomes its
  // palette colour (transparent keys give 0), the picture is taken as
  // premultiplied and turned into straight alpha, and the index plane is freed.
  void MakePixels();

  // Alpha-weighted average colour of the pixels (straight or premultiplied
  // as the flag says); 0 when the alpha sum is 0. Stores and returns it.
  uint32_t AverageColour();

  // Straight alpha -> premultiplied (alpha 0 gives 0); sets the flag.
  void Premultiply();
  // Premultiplied -> straight alpha; pixels of alpha 0 take the average
  // colour's red, green and blue with alpha 0. Clears the flag.
  void Unpremultiply();

  // ---- conversion pipeline (picturePipeline.cpp) ----
  // Halvings to width/2 x height/2, each output pixel from a 2x2 block.
  // False (nothing changed) when a side is odd or there are no pixels.
  bool HalveBox();
  bool HalveAlphaWeighted();
  bool HalveGamma();
  // The halving the hints ask for: gamma-correct with dynRange, else
  // alpha-weighted for the normal-map filters that keep alpha, else box.
  bool Halve(const TextureHints &hints);
  // The hints' mipmap filter for the given level number.
  void ApplyMipmapFilter(int32_t level, const TextureHints &hints);
  // Each stored channel (A, R, G, B) from the source channel its code names:
  // 0-3 a channel, 4-7 its complement, 8 the constant 255.
  void ApplySwizzle(const std::array<int32_t, 4> &codes);
  // Multiplies the maximum colour into the pixels; the maximum colour's red,
  // green and blue become 255.
  void ApplyMaximumColour();
  // The average colour computed in linear light; stores and returns it.
  uint32_t AverageColourLinear();
  // Logs when the colours use only the low quarter of the range.
  void WarnPrecision() const;

  // ---- files (pictureFile.cpp) ----
  // Loads level `level` of a texture file, or a picture file, by the reader
  // of the name's extension: NoSuchLevel when a texture file's levels end
  // before it; on failure the picture is left empty. The second form reads
  // from a stream (an archive entry, memory) whose name gives the format.
  PictureResult Load(const char *path, int32_t level);
  PictureResult Load(QIStream &in, const char *name, int32_t level);
  // Saves as a texture file (by the hints given, or the default hints), or
  // as a picture file by its extension. On failure no file is left behind
  // and the reason carries the system's text of the error.
  PictureResult Save(const char *path, const TextureHints *hints);

  // Sets the size and drops every plane (for readers that fill planes).
  void SetEmpty(int32_t width, int32_t height);

private:
  int32_t _width = 0;
  int32_t _height = 0;
  std::array<uint32_t, 256> _palette{};
  int32_t _paletteCount = 0;
  std::vector<uint8_t> _indices;
  std::vector<uint32_t> _pixels;
  bool _premultiplied = false;
  uint32_t _averageColour = 0;
  uint32_t _maximumColour = 0xFFFFFFFF;
  std::string _procText;
};

} // namespace zolvatex

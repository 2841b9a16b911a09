#pragma once
// Bitmap fonts: a family (Font) of heights (FontWithSize), each one font file
// of character cells plus texture pages holding the character images. The
// engine keeps every family it loaded (Engine::LoadFont); the text drawing
// picks the height that fits the size asked for.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/txtBank.hpp"

class QIStream;
class TLMaterial;

// Source positions of the font messages.
namespace FontSource {
constexpr const char *File = "Lib/font";
constexpr int LineWidth = 143;
constexpr int LineHeight = 144;
constexpr int LineAdvance = 145;
constexpr int LineSpaceWidth = 175;
constexpr int LineLanguage = 308;
constexpr int LineKorean = 1189;
constexpr int LineObsoleteSized = 1021;
} // namespace FontSource

// One character cell; a cell without a page is an unused slot.
struct CharInfo {
  Ref<Texture> page;
  uint16_t x = 0, y = 0;
  uint8_t w = 0, h = 0;
  uint8_t kw = 0; // advance width
};

// The cells of 128 character codes from `first` on (relative to the block).
struct CharInfoBlock {
  int32_t first = 0;
  AutoArray<CharInfo> chars;
};

class FontWithSize : public RefCount {
public:
  static constexpr int32_t BlockSize = 128;
  static constexpr int32_t NewestVersion = 0x101;

  // Reads "<name>.fxy" and its pages; a missing or empty file leaves height 0.
  void Load(const char *name);
  // Reads the cells from a stream holding a font file.
  void LoadFromStream(QIStream &in, const char *name);

  const CharInfo *FindChar(int32_t code) const;
  // The cell of the code, created empty when absent.
  CharInfo *AddChar(int32_t code);
  // Whether every page is loaded at full resolution.
  bool IsReady() const;

  int32_t Height() const { return _height; }
  int32_t MaxWidth() const { return _maxWidth; }
  int32_t Version() const { return _version; }
  const RString &GetName() const { return _name; }
  const AutoArray<Ref<Texture>> &Pages() const { return _pages; }

private:
  AutoArray<CharInfoBlock> _blocks;
  AutoArray<Ref<Texture>> _pages;
  int32_t _height = 0;
  int32_t _maxWidth = 0;
  RString _name;
  int32_t _version = 0;
};

class Font : public RefCount {
public:
  // Fills the family from CfgFontFamilies.
  void Load(const char *name);
  // The height nearest in squared pixels; null without heights.
  FontWithSize *SelectSize(float height) const;
  // A height at most 1.3 pixels larger or 20 % smaller, the nearest; or null.
  FontWithSize *SelectSizeTight(float height) const;

  const RString &GetName() const { return _name; }
  int32_t GetLangID() const { return _langID; }
  void SetLangID(int32_t id) { _langID = id; }
  float GetSpaceWidth() const { return _spaceWidth; }
  float GetSpacing() const { return _spacing; }
  int Sizes() const { return _sizes.Size(); }
  FontWithSize *Size(int i) const { return _sizes[i].GetRef(); }
  // Releases every height (the engine does it when it goes).
  void ReleaseSizes() { _sizes.Clear(); }
  // Adds a height (tests build families without files).
  void AddSize(FontWithSize *size) { _sizes.Add(Ref<FontWithSize>(size)); }

private:
  AutoArray<Ref<FontWithSize>> _sizes;
  RString _name;
  int32_t _langID = 9;
  float _spaceWidth = 1.0f;
  float _spacing = 0.0f;
};

// How a text is drawn.
struct TextDrawAttr {
  float size = 0.0f; // text height as a fraction of the 2D area's height
  Font *font = nullptr;
  PackedColor color{0xFF000000};
  bool fixedWidth = false; // every character advances by the widest cell
  const TLMaterial *material = nullptr; // 3D text only
  uint32_t flags = 0;
};

// The draw flags (`spec`) of every character rectangle of 2D text.
constexpr uint32_t TextDraw2DSpec = 0x0108C108;
// The language whose characters above 127 are composed of parts.
constexpr int32_t ComposedCharLanguage = 18;

// The advances text is laid out with, in font pixels of the height f times
// sx: the width unit (the cell of "o"; the widest cell for fixed-width text
// or a height without "o"), the advance of a space and the spacing after
// each character. Exact text rounds the last two to whole pixels.
struct TextMetrics {
  float unit = 0, spaceWidth = 0, spacing = 0;
};
TextMetrics MeasureTextMetrics(const TextDrawAttr &attr, const FontWithSize &f, bool exact, float sx);

// The font-size warnings already written: pairs (family, pixel height).
int FontSizeWarningCount();

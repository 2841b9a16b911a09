#pragma once
// Fonts as text measuring and drawing see them: a font by name and language
// id, with one variant per pixel height. The font subsystem implements them.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

// A font at one pixel height.
class FontWithSize {
public:
  virtual ~FontWithSize() = default;
  // True when its glyph pages are loaded.
  virtual bool IsLoaded() const = 0;
};

class Font : public RefCount {
public:
  virtual ~Font() = default;
  virtual RString GetName() const = 0;
  virtual int32_t GetLangID() const = 0;
  // The variant for a pixel height, or null when the font has no such size.
  virtual FontWithSize *Select(float pixelHeight) = 0;
};

// How a text is drawn or measured: the font and its height relative to the
// screen height.
struct TextDrawAttr {
  Ref<Font> font;
  float size = 0;
  bool shadow = false;
};

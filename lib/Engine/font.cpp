/*
 * Loads bitmap font families, measures text and draws it as one textured rectangle per visible
 * character. Font::Load builds the heights of a family through FontWithSize, which fills character
 * cells and loads their texture pages. For each text, SelectFontHeight picks a height and its
 * scale, MeasureTextMetrics derives the gaps, and DrawTextPixels walks the characters.
 * GetTextWidth follows the same steps without drawing, so a layout change in one must be repeated
 * in the other or measured and drawn widths drift apart. The other 2D calls convert coordinates or
 * format arguments, then end in these two.
 */
#include "lib/Engine/font.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "El/Evaluator/coreUnicode.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"

namespace {

constexpr char FontMagic[4] = {'Z', 'Q', 'F', 'o'};
// Also the offset of the codes stored in font files, which count from the space.
constexpr int32_t SpaceCode = 32;
constexpr int32_t RoundO = 'o';

// Reads low byte first: 0x34, 0x12 gives 0x1234. On a short read it returns false and leaves the
// value untouched.
bool ReadU16(QIStream &in, uint16_t &value) {
  uint8_t bytes[2];
  if (in.Read(bytes, 2) != 2) return false;
  value = uint16_t(bytes[0] | bytes[1] << 8);
  return true;
}

} // namespace

// ---- FontWithSize ----

void FontWithSize::Load(const char *name) {
  _name = name;
  _maxWidth = 0;
  std::string fileName = std::string(name) + ".fxy";
  QIFStreamB in;
  in.AutoOpen(fileName.c_str());
  // Height 0 marks the failure; Font::Load leaves out any size whose height is below 1.
  if (in.Failed() || in.DataSize() == 0) {
    LogReportLine("Cannot load font %s", name);
    _height = _maxWidth = 0;
    return;
  }
  LoadFromStream(in, name);
}

// Reads an optional header, then fixed-size records until less than one is left, and last builds
// the space from the cell of "o", which must be loaded by then.
void FontWithSize::LoadFromStream(QIStream &in, const char *name) {
  _name = name;
  _maxWidth = 0;
  const uint32_t size = in.DataSize();
  char magic[4] = {};
  _version = 0;
  if (size >= 8 && in.Read(magic, 4) == 4 && std::memcmp(magic, FontMagic, 4) == 0) {
    uint8_t v[4];
    if (in.Read(v, 4) == 4) _version = int32_t(uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24);
    // A newer version is reported but still read, with the newest record layout known here.
    if (_version > NewestVersion) ShowErrorMessage("%s: Too new font (version %x)", name, unsigned(_version));
  } else {
    // Without the magic the file has no header: the bytes just read belong to the first record, so
    // reading restarts at 0 with version 0.
    in.SeekG(0);
  }
  const bool withAdvance = _version >= NewestVersion;
  const uint32_t recordSize = withAdvance ? 14 : 12;
  _height = 0;
  int32_t widest = 0;
  // Trailing bytes too few for a record are ignored: 40 bytes left at 14 per record give two
  // records and 12 unused bytes.
  while (size - in.TellG() >= recordSize) {
    uint16_t field[7] = {};
    for (uint32_t i = 0; i < recordSize / 2; ++i)
      if (!ReadU16(in, field[i])) return;
    // Older records hold no advance, so the cell width serves as one.
    if (!withAdvance) field[6] = field[4];
    // A stored 33 becomes code 65, the letter A.
    const int32_t code = int32_t(field[0]) + SpaceCode;
    const uint16_t page = field[1];
    const uint32_t w = field[4], h = field[5], kw = field[6];
    CharInfo *cell = AddChar(code);
    if (w > 0xff) FailedAssertion(FontSource::File, FontSource::LineWidth, "w <= 0xff");
    if (h > 0xff) FailedAssertion(FontSource::File, FontSource::LineHeight, "h <= 0xff");
    if (kw > 0xff) FailedAssertion(FontSource::File, FontSource::LineAdvance, "kw <= 0xff");
    // Cells may name pages in any order, so the array grows to the highest number seen, and a page
    // is loaded when a cell first refers to it.
    if (_pages.Size() < page + 1) _pages.Resize(page + 1);
    if (!_pages[page]) {
      char pageName[300];
      std::snprintf(pageName, sizeof pageName, "%s-%02d.paa", name, int(page));
      _pages[page] = GlobLoadTexture(pageName);
      if (_pages[page]) _pages[page]->SetUsageHint(3);
    }
    cell->page = _pages[page];
    cell->x = field[2];
    cell->y = field[3];
    cell->w = uint8_t(w);
    cell->h = uint8_t(h);
    cell->kw = uint8_t(kw);
    // One less than the cell width is kept, so a widest cell of 12 gives a MaxWidth of 11.
    widest = std::max(widest, int32_t(w) - 1);
    _height = std::max(_height, int32_t(h));
  }
  _maxWidth = widest;
  int32_t spaceW = widest, spaceKw = widest;
  // The numbers are copied out because AddChar may reallocate the cells and leave a pointer to "o"
  // dangling. Without "o", the widest width stands in for both. A space read from the file has its
  // width and advance overwritten.
  if (const CharInfo *o = FindChar(RoundO)) spaceW = o->w, spaceKw = o->kw;
  if (spaceW > 127) FailedAssertion(FontSource::File, FontSource::LineSpaceWidth, "w <= 127");
  CharInfo *space = AddChar(SpaceCode);
  space->w = uint8_t(spaceW);
  space->kw = uint8_t(spaceKw);
}

// Code 200 goes to block 1, index 72. Codes must not be negative, since they index the blocks
// directly. The returned pointer holds only until the next AddChar, which may move the cells.
CharInfo *FontWithSize::AddChar(int32_t code) {
  const int32_t b = code / BlockSize, c = code % BlockSize;
  if (_blocks.Size() < b + 1) {
    int old = _blocks.Size();
    _blocks.Resize(b + 1);
    for (int i = old; i <= b; ++i) _blocks[i] = CharInfoBlock();
  }
  CharInfoBlock &block = _blocks[b];
  if (block.chars.Size() == 0) {
    block.first = c;
    block.chars.Resize(1);
    block.chars[0] = CharInfo();
    return &block.chars[0];
  }
  // The block grows at its end; the codes skipped on the way get empty cells.
  if (c >= block.first) {
    int need = c - block.first + 1;
    int old = block.chars.Size();
    if (need > old) {
      block.chars.Resize(need);
      for (int i = old; i < need; ++i) block.chars[i] = CharInfo();
    }
    return &block.chars[c - block.first];
  }
  // A code before the first one needs room in front: with 70 to 72 stored, adding 65 makes 5 + 3 =
  // 8 cells and moves the old ones to offset 5.
  AutoArray<CharInfo> grown;
  grown.Resize(block.first - c + block.chars.Size());
  for (int i = 0; i < grown.Size(); ++i) grown[i] = CharInfo();
  for (int i = 0; i < block.chars.Size(); ++i) grown[block.first - c + i] = block.chars[i];
  block.chars = grown;
  block.first = c;
  return &block.chars[0];
}

// Null means the code lies outside the stored range. A gap inside the range yields an empty cell
// instead, so a non-null result doesn't prove that the font has the character.
const CharInfo *FontWithSize::FindChar(int32_t code) const {
  if (code < 0 || code / BlockSize >= _blocks.Size()) return nullptr;
  const CharInfoBlock &block = _blocks[code / BlockSize];
  int32_t i = code % BlockSize - block.first;
  if (i < 0 || i >= block.chars.Size()) return nullptr;
  return &block.chars[i];
}

namespace {
// Whether a glyph page is loaded at full resolution (asking for it to be).
bool FontPageReady(Texture *page) {
  page->SetUsageHint(3);
  if (!page->IsLoadable()) return false;
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  return !bank || bank->UseMipmap(page, 1, 0, 300).levelInUse == 0;
}
} // namespace

// The loop doesn't stop at the first page that isn't ready, so one call requests all of them.
bool FontWithSize::IsReady() const {
  bool ready = true;
  for (int i = 0; i < _pages.Size(); ++i) {
    Texture *page = _pages[i].GetRef();
    if (page && !FontPageReady(page)) ready = false;
  }
  return ready;
}

// ---- Font ----

void Font::Load(const char *name) {
  _name = name;
  // Heights are dropped first, so a family missing from the configuration ends up with none, and
  // the text calls then draw nothing and measure 0.
  _sizes.Clear();
  ParamEntryPtr families = Pars() >> "CfgFontFamilies";
  if (!families || families->IsError() || !families->IsClass()) return;
  ParamEntryPtr family = families->FindEntry(name);
  if (!family || !family->IsClass()) return;
  ParamEntryPtr fonts = family->FindEntry("fonts");
  if (fonts && fonts->IsArray()) {
    _sizes.Reserve(fonts->GetSize(), fonts->GetSize());
    for (int i = 0; i < fonts->GetSize(); ++i) {
      RString file = (*fonts)[i].GetValueRaw().GetString();
      Ref<FontWithSize> size(new FontWithSize());
      size->Load(file.Data());
      if (size->Height() < 1)
        LogReportLine("Fonts file %s not found", file.Data());
      else
        _sizes.Add(size);
    }
  }
  if (ParamEntryPtr spaceWidth = family->FindEntry("spaceWidth")) _spaceWidth = spaceWidth->GetFloat();
  if (ParamEntryPtr spacing = family->FindEntry("spacing")) _spacing = spacing->GetFloat();
}

// Comparing squares favours the smaller height: for 15.5, heights 10 and 20 differ by 140.25 and
// 159.75, so 10 wins although 20 is nearer in pixels. On a tie the earlier entry stays.
FontWithSize *Font::SelectSize(float height) const {
  FontWithSize *best = nullptr;
  float bestDiff = 0;
  for (int i = 0; i < _sizes.Size(); ++i) {
    float h = float(_sizes[i]->Height());
    float diff = std::fabs(height * height - h * h);
    if (!best || diff < bestDiff) best = _sizes[i].GetRef(), bestDiff = diff;
  }
  return best;
}

// A wanted height of 20 accepts heights from 16 to 21.3. Null tells the caller to fall back on
// SelectSize.
FontWithSize *Font::SelectSizeTight(float height) const {
  FontWithSize *best = nullptr;
  float bestDiff = 0;
  for (int i = 0; i < _sizes.Size(); ++i) {
    float d = height - float(_sizes[i]->Height());
    if (d < -1.3f || d > 0.2f * height) continue;
    float diff = std::fabs(d);
    if (!best || diff < bestDiff) best = _sizes[i].GetRef(), bestDiff = diff;
  }
  return best;
}

// ---- text drawing ----

namespace {

// One entry per family and rounded pixel height, kept for the life of the program so that each
// pair is logged once.
struct FontSizeWarning {
  RString family;
  int32_t height;
};
std::vector<FontSizeWarning> &FontSizeWarnings() {
  static std::vector<FontSizeWarning> warnings;
  return warnings;
}

// The nearest integer to value + 0.5, ties to even: whole pixels of
// unscaled text.
float SnapTextPixel(float value) { return float(RoundToInt(value + 0.5f)); }

// Code 160 is the no-break space; both advance the text without drawing.
bool IsSpace(char16_t c) { return c == 32 || c == 160; }

} // namespace

// Needs attr.font set. With an "o" 10 wide, a space width of 0.5, a spacing of 0.1 and sx 1.5, a
// space advances 7.5 and the spacing is 1.5.
TextMetrics MeasureTextMetrics(const TextDrawAttr &attr, const FontWithSize &f, bool exact, float sx) {
  TextMetrics m;
  const CharInfo *o = f.FindChar(RoundO);
  m.unit = float(attr.fixedWidth || !o ? f.MaxWidth() : o->w);
  m.spaceWidth = m.unit * attr.font->GetSpaceWidth() * sx;
  m.spacing = m.unit * attr.font->GetSpacing() * sx;
  // Exact text is drawn unscaled, so whole-pixel gaps keep every character on the pixel grid.
  if (exact) {
    m.spaceWidth = float(RoundToInt(m.spaceWidth));
    m.spacing = float(RoundToInt(m.spacing));
  }
  return m;
}

int FontSizeWarningCount() { return int(FontSizeWarnings().size()); }

// Returns null if there is no font or it has no heights. Exact means the height is drawn as
// stored, with both scales left at 1; otherwise sy and sx stretch it to the wanted size.
FontWithSize *Engine::SelectFontHeight(const TextDrawAttr &attr, const char *text, bool &exact, float &sy,
                                       float &sx) {
  exact = false;
  sy = sx = 1;
  Font *font = attr.font;
  if (!font || font->Sizes() == 0) return nullptr;
  const float areaHeight = float(Height2D());
  const float aspect = (float(GetDeviceWidth()) * _fovTop) / (float(GetDeviceHeight()) * _fovLeft);
  const float vertical = attr.size * areaHeight;
  const float horizontal = attr.size * areaHeight * aspect;
  const float lo = std::min(vertical, horizontal), hi = std::max(vertical, horizontal);
  FontWithSize *f = nullptr;
  // Only when both directions ask for nearly the same height can one unscaled size serve them.
  if (aspect >= 0.93f && aspect <= 1.07f) {
    f = font->SelectSizeTight(lo);
    if (!f) f = font->SelectSize(hi);
    const float d = lo - float(f->Height());
    // Up to 1.3 pixels either way, or a height less than 10 % too small, passes as exact. For 20
    // wanted, 18.5 is used as it is, while 17 goes on to be scaled.
    if (std::fabs(d) < 1.3f || (d > 0 && d < 0.1f * lo)) {
      exact = true;
      return f;
    }
  }
  f = font->SelectSize(hi);
  // For 30 pixels wanted and a height of 24, sy is 1.25; an aspect of 1.2 then makes sx 1.5.
  sy = attr.size * areaHeight / float(f->Height());
  sx = sy * aspect;
  const int32_t wanted = RoundToInt(attr.size * areaHeight);
  // A pair already logged returns here, which keeps text drawn every frame from flooding the log.
  for (const FontSizeWarning &w : FontSizeWarnings())
    if (w.height == wanted && std::strcmp(w.family.Data(), font->GetName().Data()) == 0) return f;
  FontSizeWarnings().push_back({font->GetName(), wanted});
  LogDebugLine("Warning: Font size %s - wanted %.1f:%.3f, now %d (in text '%s')", f->GetName().Data(),
               double(attr.size * areaHeight), double(aspect), int(f->Height()), text);
  return f;
}

// Position and clip are in pixels. Each character that is drawn or replaced by a gap moves x on,
// so the order of the text is the order of layout.
void Engine::DrawTextPixels(float x, float y, const Rect2D &clipIn, const TextDrawAttr &attr, const char *text) {
  if (!text || !*text || !attr.font || attr.font->Sizes() == 0) return;
  const std::u16string wide = CoreUnicode::Utf8ToUtf16(text);
  bool exact;
  float sy, sx;
  FontWithSize *f = SelectFontHeight(attr, text, exact, sy, sx);
  if (!f) return;
  Rect2D clip = clipIn;
  const bool bordered = f->Version() >= 0x100;
  if (exact) {
    x = SnapTextPixel(x);
    y = SnapTextPixel(y);
    // The clip's origin is snapped like the text, and its size is corrected so that the far edge
    // stays put: x 10.3 and width 50 become 11 and 49.3, still ending at 60.3.
    const float cx = SnapTextPixel(clip.x), cy = SnapTextPixel(clip.y);
    clip.w = clip.x - cx + clip.w;
    clip.h = clip.y - cy + clip.h;
    clip.x = cx, clip.y = cy;
    // Bordered cells are drawn one pixel further left and up, so the clip is widened to keep that
    // edge from being cut.
    if (bordered) clip = Rect2D{clip.x - 1, clip.y - 1, clip.w + 2, clip.h + 2};
  }
  const TextMetrics m = MeasureTextMetrics(attr, *f, exact, sx);
  Draw2DPars pars;
  pars.SetColor(attr.color);
  pars.spec = TextDraw2DSpec;
  pars.uBeg = pars.vBeg = 0, pars.uEnd = pars.vEnd = 1;
  AbstractTextBank *bank = TextBank();
  const bool composed = attr.font->GetLangID() == ComposedCharLanguage;
  for (char16_t c : wide) {
    if (composed && c > 127) {
      // Composed characters have no parts table here: only the spacing.
      x += m.spacing;
      continue;
    }
    const CharInfo *g = f->FindChar(int32_t(c));
    // A character the font lacks leaves a gap as wide as a space.
    if (!g || IsSpace(c)) {
      x += m.spacing + m.spaceWidth;
      continue;
    }
    const float gw = float(g->w) * sx, gh = float(g->h) * sy;
    Texture *page = g->page.GetRef();
    if (bank) {
      UseMipmapResult used = bank->UseMipmap(page, 0, 0, 100);
      if (used.levelInUse < 0) continue;
    }
    // Page sizes of level 0 turn cell positions into texture fractions; 1 avoids a division by
    // zero without a page.
    const float pw = page ? float(page->Width(0)) : 1.0f, ph = page ? float(page->Height(0)) : 1.0f;
    pars.mip = MipInfo{page, 0};
    Rect2D rect;
    // The extra texel and the extra pixel go together to keep one texel per pixel: a cell at 20, 8
    // wide, takes texels 19 to 28 across 9 pixels.
    if (exact && bordered) {
      pars.uBeg = (float(g->x) - 1) / pw, pars.vBeg = (float(g->y) - 1) / ph;
      rect = Rect2D{x - 1, y - 1, gw + 1, gh + 1};
    } else {
      pars.uBeg = float(g->x) / pw, pars.vBeg = float(g->y) / ph;
      rect = Rect2D{x, y, gw, gh};
    }
    pars.uEnd = float(g->x + g->w) / pw, pars.vEnd = float(g->y + g->h) / ph;
    Draw2DPixel(pars, rect, clip);
    // Moves by the advance, not by the drawn width, so the border adds nothing to the layout.
    x += float(attr.fixedWidth ? f->MaxWidth() : g->kw) * sx + m.spacing;
  }
}

// Sums the advances in pixels and returns them as a fraction of the 2D width. The spacing after
// the last character is included, and null text or a font without heights gives 0.
float Engine::GetTextWidth(const TextDrawAttr &attr, const char *text) {
  if (!text || !attr.font || attr.font->Sizes() == 0) return 0;
  bool exact;
  float sy, sx;
  FontWithSize *f = SelectFontHeight(attr, text, exact, sy, sx);
  if (!f) return 0;
  const bool composed = attr.font->GetLangID() == ComposedCharLanguage;
  if (composed) FailedCheck(FontSource::File, FontSource::LineKorean, "Korean support needs to be reworked");
  const TextMetrics m = MeasureTextMetrics(attr, *f, exact, sx);
  float width = 0;
  for (char16_t c : CoreUnicode::Utf8ToUtf16(text)) {
    if (composed && c > 127) {
      width += m.spacing + float(RoundToInt(attr.size));
      continue;
    }
    const CharInfo *g = f->FindChar(int32_t(c));
    if (!g || IsSpace(c))
      width += m.spacing + m.spaceWidth;
    else
      width += float(attr.fixedWidth ? f->MaxWidth() : g->kw) * sx + m.spacing;
  }
  return width / float(Width2D());
}

// Takes position and clip in 2D area units and converts both to pixels before drawing.
void Engine::DrawTextClipped(float x, float y, const Rect2D &clip, const TextDrawAttr &attr, const char *text) {
  if (!text || !*text) return;
  Point2DFloat p = Convert2DPoint(Point2DFloat{x, y});
  DrawTextPixels(p.x, p.y, Convert2DRect(clip), attr, text);
}

void Engine::DrawText(float x, float y, const TextDrawAttr &attr, const char *text) {
  // This clip reaches 1000 area units in every direction from the origin, far beyond the visible
  // area.
  DrawTextClipped(x, y, Rect2D{-1000, -1000, 2000, 2000}, attr, text);
}

// The clip starts at the origin, so anything left of or above pixel 0 is still cut off.
void Engine::DrawTextPixelsNoClip(float x, float y, const TextDrawAttr &attr, const char *text) {
  DrawTextPixels(x, y, Rect2D{0, 0, 1000000, 1000000}, attr, text);
}

void Engine::DrawTextPixelsColor(float x, float y, float size, Font *font, PackedColor color, const char *text) {
  TextDrawAttr attr;
  attr.size = size, attr.font = font, attr.color = color;
  DrawTextPixelsNoClip(x, y, attr, text);
}

// Samples a single page, the one holding "0" in the height nearest 48, where FontWithSize::IsReady
// asks for them all.
bool Engine::IsFontReady(Font *font) {
  if (!font || font->Sizes() == 0) return false;
  const FontWithSize *size = font->SelectSize(48);
  if (!size || size->Pages().Size() == 0) return false;
  const CharInfo *zero = size->FindChar('0');
  return zero && zero->page && FontPageReady(zero->page.GetRef());
}

// Draws nothing: the arguments are ignored and a failed check is reported.
void Engine::DrawTextSizedObsolete(float, float, float, float, const Rect2D &, const TextDrawAttr &, const char *) {
  FailedCheck(FontSource::File, FontSource::LineObsoleteSized, "Obsolete, sizeH and sizeW calculation missing");
}

void Engine::DrawTextSizedObsolete(float, float, float, float, const TextDrawAttr &, const char *) {
  FailedCheck(FontSource::File, FontSource::LineObsoleteSized, "Obsolete, sizeH and sizeW calculation missing");
}

namespace {
// Formats into a zeroed 2048-byte buffer (at most 2047 characters).
struct TextBuffer {
  char text[2048] = {};
  // Longer output is cut and still ends in a zero. The va_list is used up here, so each caller
  // starts and ends its own around a single call.
  void Format(const char *format, va_list args) { std::vsnprintf(text, sizeof text, format, args); }
};
TextDrawAttr ColorAttr(float size, Font *font, PackedColor color) {
  TextDrawAttr attr;
  attr.size = size, attr.font = font, attr.color = color;
  return attr;
}
} // namespace

// The result is passed on as finished text, so percent signs that came from the arguments aren't
// read as formats again.
void Engine::DrawTextF(float x, float y, float size, Font *font, PackedColor color, const char *format, ...) {
  TextBuffer b;
  va_list args;
  va_start(args, format);
  b.Format(format, args);
  va_end(args);
  DrawText(x, y, ColorAttr(size, font, color), b.text);
}

void Engine::DrawTextAttrF(float x, float y, const TextDrawAttr &attr, const char *format, ...) {
  TextBuffer b;
  va_list args;
  va_start(args, format);
  b.Format(format, args);
  va_end(args);
  DrawText(x, y, attr, b.text);
}

void Engine::DrawTextClippedF(float x, float y, const Rect2D &clip, const TextDrawAttr &attr, const char *format, ...) {
  TextBuffer b;
  va_list args;
  va_start(args, format);
  b.Format(format, args);
  va_end(args);
  DrawTextClipped(x, y, clip, attr, b.text);
}

// Unlike DrawTextAttrF, x and y are in pixels here and aren't converted.
void Engine::DrawTextPixelsF(float x, float y, const TextDrawAttr &attr, const char *format, ...) {
  TextBuffer b;
  va_list args;
  va_start(args, format);
  b.Format(format, args);
  va_end(args);
  DrawTextPixelsNoClip(x, y, attr, b.text);
}

void Engine::DrawTextPixelsColorF(float x, float y, float size, Font *font, PackedColor color, const char *format,
                                  ...) {
  TextBuffer b;
  va_list args;
  va_start(args, format);
  b.Format(format, args);
  va_end(args);
  DrawTextPixelsColor(x, y, size, font, color, b.text);
}

float Engine::GetTextWidthF(float size, Font *font, const char *format, ...) {
  TextBuffer b;
  va_list args;
  va_start(args, format);
  b.Format(format, args);
  va_end(args);
  // The colour only fills the attribute; measuring doesn't use it.
  return GetTextWidth(ColorAttr(size, font, PackedColor(0xFF000000)), b.text);
}

void Engine::DrawTextClippedColorF(float x, float y, const Rect2D &clip, float size, Font *font, PackedColor color,
                                   const char *format, ...) {
  TextBuffer b;
  va_list args;
  va_start(args, format);
  b.Format(format, args);
  va_end(args);
  DrawTextClipped(x, y, clip, ColorAttr(size, font, color), b.text);
}

// Formats the text, then ends in the obsolete call, so it reports the failed check and draws
// nothing.
void Engine::DrawTextSizedObsoleteF(float x, float y, float sizeH, float sizeW, const TextDrawAttr &attr,
                                    const char *format, ...) {
  TextBuffer b;
  va_list args;
  va_start(args, format);
  b.Format(format, args);
  va_end(args);
  DrawTextSizedObsolete(x, y, sizeH, sizeW, attr, b.text);
}

void Engine::DrawText3DF(int32_t cb, const Vector3P &position, const Vector3P &right, const Vector3P &down,
                         Font *font, PackedColor color, uint32_t specFlags, float clipBeg, float clipEnd,
                         const char *format, ...) {
  TextBuffer b;
  va_list args;
  va_start(args, format);
  b.Format(format, args);
  va_end(args);
  // The clip bounds come after the text in DrawText3D but before the format here, because the
  // variable arguments must stand last.
  DrawText3D(cb, position, right, down, font, color, specFlags, b.text, clipBeg, clipEnd);
}

Vector3P Engine::GetText3DSizeF(const Vector3P &right, Font *font, const char *format, ...) {
  TextBuffer b;
  va_list args;
  va_start(args, format);
  b.Format(format, args);
  va_end(args);
  return GetText3DSize(right, font, b.text);
}

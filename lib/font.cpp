/*
 * Reads glyph tables from .fxy files and picks the font size that suits a wanted pixel height.
 * Font::Load takes the file list from CfgFontFamilies and keeps each FontWithSize that ends up
 * with a positive height. Glyphs lie in blocks by character code, each block holding only the span
 * from its first to its last used code. Texture pages are requested while the records are read,
 * and IsReady tells whether they can be drawn yet.
 */
#include "lib/font.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/engine.hpp"
#include "lib/paramFileExt.hpp"

namespace {

constexpr char FontMagic[4] = {'Z', 'Q', 'F', 'o'};
constexpr int32_t SpaceCode = 32;
constexpr int32_t RoundO = 'o';

bool ReadU16(QIStream &in, uint16_t &value) {
  uint8_t bytes[2];
  if (in.Read(bytes, 2) != 2) return false;
  // The low byte comes first: 0x34 0x12 reads as 0x1234.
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
  if (in.Failed() || in.DataSize() == 0) {
    LogReportLine("Cannot load font %s", name);
    // A height of 0 is how Font::Load recognises a size that did not load.
    _height = _maxWidth = 0;
    return;
  }
  LoadFromStream(in, name);
}

void FontWithSize::LoadFromStream(QIStream &in, const char *name) {
  _name = name;
  _maxWidth = 0;
  const uint32_t size = in.DataSize();
  char magic[4] = {};
  _version = 0;
  if (size >= 8 && in.Read(magic, 4) == 4 && std::memcmp(magic, FontMagic, 4) == 0) {
    uint8_t v[4];
    if (in.Read(v, 4) == 4) _version = int32_t(uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24);
    if (_version > NewestVersion) ShowErrorMessage("%s: Too new font (version %x)", name, unsigned(_version));
  } else {
    // Without the magic the file has no header, so the bytes just read belong to the first record.
    // The version stays 0 and selects the 12-byte layout.
    in.SeekG(0);
  }
  const bool withAdvance = _version >= NewestVersion;
  const uint32_t recordSize = withAdvance ? 14 : 12;
  _height = 0;
  int32_t widest = 0;
  // Trailing bytes too few for a whole record are ignored.
  while (size - in.TellG() >= recordSize) {
    uint16_t field[7] = {};
    for (uint32_t i = 0; i < recordSize / 2; ++i)
      if (!ReadU16(in, field[i])) return;
    // The shorter record has no advance of its own, so the glyph width serves as one.
    if (!withAdvance) field[6] = field[4];
    // Codes are stored relative to the space: a stored 79 becomes 111, the letter 'o'.
    const int32_t code = int32_t(field[0]) + SpaceCode;
    const uint16_t page = field[1];
    const uint32_t w = field[4], h = field[5], kw = field[6];
    CharInfo *cell = AddChar(code);
    if (w > 0xff) FailedAssertion(FontSource::File, FontSource::LineWidth, "w <= 0xff");
    if (h > 0xff) FailedAssertion(FontSource::File, FontSource::LineHeight, "h <= 0xff");
    if (kw > 0xff) FailedAssertion(FontSource::File, FontSource::LineAdvance, "kw <= 0xff");
    if (_pages.Size() < page + 1) _pages.Resize(page + 1);
    // Each page is loaded when its first glyph appears; page 3 of "abc" is "abc-03.paa".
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
    widest = std::max(widest, int32_t(w) - 1);
    _height = std::max(_height, int32_t(h));
  }
  _maxWidth = widest;
  // The space takes its width and advance from 'o', or from the widest glyph when there is none.
  // Both are copied before AddChar, which may move the glyph 'o' points to.
  int32_t spaceW = widest, spaceKw = widest;
  if (const CharInfo *o = FindChar(RoundO)) spaceW = o->w, spaceKw = o->kw;
  if (spaceW > 127) FailedAssertion(FontSource::File, FontSource::LineSpaceWidth, "w <= 127");
  CharInfo *space = AddChar(SpaceCode);
  space->w = uint8_t(spaceW);
  space->kw = uint8_t(spaceKw);
}

// Returns the cell for a code, growing its block when needed. A later call can reallocate the
// storage, so the pointer should be used before the next AddChar.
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
  if (c >= block.first) {
    int need = c - block.first + 1;
    int old = block.chars.Size();
    if (need > old) {
      block.chars.Resize(need);
      for (int i = old; i < need; ++i) block.chars[i] = CharInfo();
    }
    return &block.chars[c - block.first];
  }
  AutoArray<CharInfo> grown;
  // Growing downwards shifts the old cells: with first 40 and 10 cells, code offset 32 gives 18
  // cells and the old ones start at index 8.
  grown.Resize(block.first - c + block.chars.Size());
  for (int i = 0; i < grown.Size(); ++i) grown[i] = CharInfo();
  for (int i = 0; i < block.chars.Size(); ++i) grown[block.first - c + i] = block.chars[i];
  block.chars = grown;
  block.first = c;
  return &block.chars[0];
}

// A code inside a block's span that no record defined still returns a cell, a blank one; null
// means the code lies outside the stored spans.
const CharInfo *FontWithSize::FindChar(int32_t code) const {
  if (code < 0 || code / BlockSize >= _blocks.Size()) return nullptr;
  const CharInfoBlock &block = _blocks[code / BlockSize];
  int32_t i = code % BlockSize - block.first;
  if (i < 0 || i >= block.chars.Size()) return nullptr;
  return &block.chars[i];
}

bool FontWithSize::IsReady() const {
  bool ready = true;
  for (int i = 0; i < _pages.Size(); ++i) {
    Texture *page = _pages[i].GetRef();
    if (!page) continue;
    page->SetUsageHint(3);
    if (!page->IsLoadable()) {
      // The loop goes on after a page that is not ready, so the remaining pages are requested in
      // the same call.
      ready = false;
      continue;
    }
    AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
    if (bank && bank->UseMipmap(page, 1, 0, 300).levelInUse != 0) ready = false;
  }
  return ready;
}

// ---- Font ----

void Font::Load(const char *name) {
  _name = name;
  // Clearing first means a missing family leaves the font without sizes instead of with those of
  // an earlier load.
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

FontWithSize *Font::SelectSize(float height) const {
  FontWithSize *best = nullptr;
  float bestDiff = 0;
  for (int i = 0; i < _sizes.Size(); ++i) {
    float h = float(_sizes[i]->Height());
    // Squares are compared, which favours the smaller of two equally distant sizes: for 20, size
    // 17 differs by 111 and size 23 by 129. The result is null only when there are no sizes.
    float diff = std::fabs(height * height - h * h);
    if (!best || diff < bestDiff) best = _sizes[i].GetRef(), bestDiff = diff;
  }
  return best;
}

FontWithSize *Font::SelectSizeTight(float height) const {
  FontWithSize *best = nullptr;
  float bestDiff = 0;
  for (int i = 0; i < _sizes.Size(); ++i) {
    float d = height - float(_sizes[i]->Height());
    // Accepts sizes up to 1.3 pixels taller or a fifth shorter than asked: for 20, 16 to 21 pass
    // while 15 and 22 do not. Null means none fits.
    if (d < -1.3f || d > 0.2f * height) continue;
    float diff = std::fabs(d);
    if (!best || diff < bestDiff) best = _sizes[i].GetRef(), bestDiff = diff;
  }
  return best;
}

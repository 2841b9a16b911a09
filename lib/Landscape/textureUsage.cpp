/*
 * Collects the distinct textures of a segment and, for each land square, byte indices into that
 * list. Reset sizes the grid first; Add then gives the index that AddToCell stores.
 */
#include "lib/Landscape/textureUsage.hpp"

#include <algorithm>

void TextureUsage::Reset(const SegmentRect &rect) {
  _entries.Clear();
  _rect = rect;
  _cells.clear();
  const int width = std::max(rect.xEnd - rect.xBeg, 0), height = std::max(rect.zEnd - rect.zBeg, 0);
  // One empty side empties both, so that Width() and Height() are never negative and the cell
  // count below is 0.
  if (width == 0 || height == 0) _rect.xEnd = _rect.xBeg, _rect.zEnd = _rect.zBeg;
  _cells.resize(size_t(Width()) * size_t(Height()));
  _complete = true;
}

void TextureUsage::Clear() {
  _entries.Clear();
  _cells.clear();
  _rect = SegmentRect{};
  _complete = true;
}

int TextureUsage::Add(Texture *texture, float density) {
  for (int i = 0; i < _entries.Size(); ++i) {
    Entry &entry = _entries[i];
    if (entry.texture.GetRef() != texture) continue;
    if (density > entry.density) entry.density = density;
    return i;
  }
  if (_entries.Size() >= MaxEntries) {
    _complete = false;
    return -1;
  }
  Entry entry;
  entry.texture = texture;
  entry.density = density;
  return _entries.Add(entry);
}

void TextureUsage::AddToCell(int x, int z, int index) {
  if (index < 0) return;
  _cells[size_t(z * Width() + x)].Add(uint8_t(index));
}

#pragma once
// Which textures the land squares of a segment use, and how coarse each is on
// the ground, so that a segment drawn near the camera asks every texture for
// the detail of the nearest square that uses it instead of the whole
// segment's nearest point.
#include <cstdint>
#include <vector>

#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/landSegmentBase.hpp"

// The entry indices of one land square: up to InlineCount of them are kept
// inside the cell, more go to the heap.
class TextureUsageCell {
public:
  static constexpr int InlineCount = 16;

  int Size() const { return _size; }
  uint8_t operator[](int i) const { return i < InlineCount ? _inline[i] : _more[size_t(i - InlineCount)]; }
  void Add(uint8_t index) {
    if (_size < InlineCount)
      _inline[_size] = index;
    else
      _more.push_back(index);
    ++_size;
  }
  // Gives back the heap room beyond the cell's length.
  void Trim() { _more.shrink_to_fit(); }

private:
  uint8_t _inline[InlineCount] = {};
  int _size = 0;
  std::vector<uint8_t> _more;
};

class TextureUsage {
public:
  // Indices are bytes: a usage tells apart at most this many textures.
  static constexpr int MaxEntries = 256;

  struct Entry {
    Ref<Texture> texture;
    // The ground area in square metres that one unit of texture
    // coordinates covers; FLT_MAX for textures whose coordinates do not
    // depend on the ground.
    float density = 0;
  };

  // Clears the entries and sizes the grid to the rectangle's squares, every
  // cell empty; the usage is complete again.
  void Reset(const SegmentRect &rect);
  // Clears entries and grid.
  void Clear();
  // The index of the texture's entry: a known texture keeps the larger
  // density, a new one is appended. A texture beyond MaxEntries distinct
  // ones answers -1, appends nothing and marks the usage incomplete: its
  // index would not fit a cell's byte.
  int Add(Texture *texture, float density);
  // Appends the index (nothing for a negative one) to the cell of square
  // (x, z), counted from the rectangle's first square.
  void AddToCell(int x, int z, int index);
  void TrimCell(int x, int z) { _cells[size_t(z * Width() + x)].Trim(); }

  int NEntries() const { return _entries.Size(); }
  const Entry &GetEntry(int i) const { return _entries[i]; }
  const SegmentRect &GetRect() const { return _rect; }
  int Width() const { return _rect.xEnd - _rect.xBeg; }
  int Height() const { return _rect.zEnd - _rect.zBeg; }
  // The cell of square (x, z) counted from the rectangle's first square.
  const TextureUsageCell &Cell(int x, int z) const { return _cells[size_t(z * Width() + x)]; }
  // False once a texture was left out (Add answered -1): the usage then
  // cannot stand for the whole mesh.
  bool IsComplete() const { return _complete; }

private:
  AutoArray<Entry> _entries;
  SegmentRect _rect;
  std::vector<TextureUsageCell> _cells;
  bool _complete = true;
};

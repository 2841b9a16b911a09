// Reads a quad-tree grid from arbitrary bytes. Input: a byte choosing the
// cell width (8, 16 or 32 bits), two 16-bit sizes (1 to 1024 each), then the
// file form. A grid that reads must write a form that reads back to equal
// cells and writes the same bytes again; one that fails must be left empty.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "El/QStream/serializeBin.hpp"
#include "Es/Containers/quadtreeCont.hpp"

namespace {

template <class Type>
LSError ReadGrid(QuadTreeCont<Type> &grid, const void *data, size_t size) {
  QIStrStream in(data, uint32_t(size));
  SerializeBinStream f(&in);
  grid.SerializeBin(f);
  return f.GetError();
}

template <class Type>
std::string WriteGrid(QuadTreeCont<Type> &grid) {
  QOStrStream out;
  SerializeBinStream f(&out);
  grid.SerializeBin(f);
  return std::string(out.Data() ? out.Data() : "", out.DataSize());
}

template <class Type>
void Check(int width, int height, const uint8_t *data, size_t size) {
  QuadTreeCont<Type> grid(width, height, Type(0));
  if (ReadGrid(grid, data, size) != LSOK) {
    if (grid.NodeCount() != 0) std::abort();
    return;
  }
  std::string first = WriteGrid(grid);
  QuadTreeCont<Type> back(width, height, Type(0));
  if (ReadGrid(back, first.data(), first.size()) != LSOK) std::abort();
  if (WriteGrid(back) != first || back.NodeCount() != grid.NodeCount()) std::abort();
  // A sample of cells along the diagonal and the edges.
  for (int i = 0; i < grid.GetPaddedWidth() || i < grid.GetPaddedHeight(); i += 7) {
    if (back.Get(i, i) != grid.Get(i, i)) std::abort();
    if (back.Get(i, 0) != grid.Get(i, 0) || back.Get(0, i) != grid.Get(0, i)) std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 5) return 0;
  int width = (data[1] | (data[2] << 8)) % 1024 + 1;
  int height = (data[3] | (data[4] << 8)) % 1024 + 1;
  switch (data[0] % 3) {
  case 0: Check<uint8_t>(width, height, data + 5, size - 5); break;
  case 1: Check<uint16_t>(width, height, data + 5, size - 5); break;
  default: Check<int32_t>(width, height, data + 5, size - 5); break;
  }
  return 0;
}

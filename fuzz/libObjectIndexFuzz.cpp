// The file indexes of a world's object and map-object lists over arbitrary
// bytes. Input: a byte choosing the index kind and how the offsets come
// (bit 0: map-object index; bit 1: the quad-tree grid's file form, else
// filled square by square in quad-tree order), two 16-bit sizes (1 to 128
// each), the 32-bit end offset, then the offsets. Filled offsets are 8-bit
// steps from the previous one, and a byte 0x80 takes the next four bytes as
// the offset itself, so both monotone and broken indexes come up.
// Every square's range is then asked for; an index that passes its
// integrity check must give ranges that start at 0 or later and never end
// before they start.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/objectListCache.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

int32_t ReadInt32(const uint8_t *data) {
  uint32_t value;
  std::memcpy(&value, data, 4);
  return int32_t(value);
}

void FillOffsets(ObjectRectIndex &index, const uint8_t *data, size_t size) {
  QuadTreeCont<int32_t> &offsets = index.Offsets();
  int64_t offset = 0;
  size_t at = 0;
  int x = 0, z = 0;
  do {
    if (at >= size) break;
    if (data[at] == 0x80 && at + 5 <= size) {
      offset = ReadInt32(data + at + 1);
      at += 5;
    } else {
      offset += int8_t(data[at]) * 16;
      at += 1;
    }
    if (offset > INT32_MAX) offset = INT32_MAX;
    if (offset < INT32_MIN) offset = INT32_MIN;
    offsets.Set(x, z, int32_t(offset));
  } while (offsets.NextInGrid(x, z));
}

void CheckIndex(const ObjectRectIndex &index) {
  const bool sound = index.CheckIntegrity();
  const QuadTreeCont<int32_t> &offsets = index.Offsets();
  for (int z = 0; z < offsets.GetHeight(); ++z)
    for (int x = 0; x < offsets.GetWidth(); ++x) {
      int32_t start = 0, end = 0;
      const bool hasNext = index.GetRange(x, z, start, end);
      const bool last = x == offsets.GetWidth() - 1 && z == offsets.GetHeight() - 1;
      if (hasNext == last) std::abort();
      if (index.IsEmpty(x, z) != (start >= end)) std::abort();
      if (sound && (start < 0 || end < start || end > index.GetEndOffset())) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 9) return 0;
  QuietFrame quiet;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &quiet;
  const int width = (data[1] | (data[2] << 8)) % 128 + 1;
  const int height = (data[3] | (data[4] << 8)) % 128 + 1;
  Ref<ObjectRectIndex> index = (data[0] & 1) ? new MapObjectRectIndex() : new ObjectRectIndex();
  index->Dim(width, height);
  index->SetEndOffset(ReadInt32(data + 5));
  if (data[0] & 2) {
    QIStrStream in(data + 9, uint32_t(size - 9));
    SerializeBinStream f(&in);
    index->Offsets().SerializeBin(f);
    // A grid that did not read is left empty: nothing to ask.
    if (f.GetError() == LSOK) CheckIndex(*index);
  } else {
    FillOffsets(*index, data + 9, size - 9);
    CheckIndex(*index);
  }
  GFrameFunctions = previousFrame;
  return 0;
}

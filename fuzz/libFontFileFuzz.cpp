// Font files over arbitrary bytes: header, records, the cell table and the
// space cell; every code the file can name is looked up afterwards.
#include <cstdint>

#include "El/QStream/qstream.hpp"
#include "lib/Engine/font.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QIStrStream in;
  in.Init(data, uint32_t(size));
  Ref<FontWithSize> font(new FontWithSize());
  font->LoadFromStream(in, "fuzz");
  for (int32_t code = -1; code < 0x10000 + 40; code += 7) {
    const CharInfo *cell = font->FindChar(code);
    if (cell && cell->w > 255) return 0;
  }
  return 0;
}

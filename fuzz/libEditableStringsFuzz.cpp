// The editable model file's string readers over arbitrary bytes: tag names
// (with their lengths) until the data ends, then the rest as strings.
#include <cstdint>
#include <cstring>

#include "El/QStream/qstream.hpp"
#include "lib/Shape/shapeProcess.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QIStrStream in;
  in.Init(data, uint32_t(size));
  RString name;
  int32_t length = 0;
  int tags = 0;
  while (ReadTagName(in, name, length) && ++tags < 4096) {
    if (name.Data() && std::strlen(name.Data()) > MaxTagNameLength) __builtin_trap();
  }
  QIStrStream strings;
  strings.Init(data, uint32_t(size));
  RString text;
  for (int i = 0; i < 4096 && ReadString(strings, text); ++i) {
    if (text.Data() && std::strlen(text.Data()) > MaxStringLength) __builtin_trap();
  }
  return 0;
}

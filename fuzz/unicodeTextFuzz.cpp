// Text files of unknown encoding: byte-order marks, UTF-16 in either order,
// odd lengths and broken surrogates, then read line by line as the
// configuration readers do.
#include <cstddef>
#include <cstdint>

#include "El/QStream/qstream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QIStrStream in(data, static_cast<uint32_t>(size));
  QIStream *text = ReadUnicodeText(in);
  char line[64];
  while (text->ReadLine(line, sizeof line)) {
  }
  if (text != &in) delete text;
  return 0;
}
